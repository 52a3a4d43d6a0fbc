/*
 * Checks the amounts, validity, JSON form and copying of quotes and their lines with worked
 * figures. Two small builders make lines and quotes, and the tests then vary one aspect at a time.
 * Tests that depend on the current time install a ManualClock through Clock::setInstance, which is
 * shared by the whole process, and put nullptr back once they no longer need it.
 */
#include "features/devis/models/devis.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::devis {
namespace {

// The arguments are the ones that enter the amount formulas; id and description are fixed because
// no amount depends on them.
LigneDevis devisTestLigne(double q, double p, double remise, std::string type, double taux) {
    return LigneDevis{.id = "l", .description = "Prestation", .quantite = q, .prixUnitaireHT = p, .remise = remise,
                      .remiseType = std::move(type), .tauxTva = taux};
}

// Valid from 10 January to 9 February 2024, with a percentage as the default kind of discount.
// ValidityUsesTheDeviceClock places its clock around that end date.
Devis devisTestDevis(std::vector<LigneDevis> lignes, double remiseGlobale = 0, std::string type = "pourcentage") {
    return Devis{.id = "d1", .numero = "DEV-001", .clientId = "c1", .clientNom = "Client",
                 .dateDevis = DateTime::utc(2024, 1, 10), .dateValidite = DateTime::utc(2024, 2, 9),
                 .lignes = std::move(lignes), .remiseGlobale = remiseGlobale, .remiseGlobaleType = std::move(type)};
}

TEST(DevisTest, LineAmountsAreBeforeVat) {
    // 2 x 1000 = 2000, less 10% (200) leaves 1800; VAT at 19.25% is 346.5, so 2146.5 in total.
    const auto pct = devisTestLigne(2, 1000, 10, "pourcentage", 19.25);
    EXPECT_DOUBLE_EQ(pct.montantRemise(), 200);
    EXPECT_DOUBLE_EQ(pct.montantHT(), 1800);
    EXPECT_DOUBLE_EQ(pct.montantTVA(), 346.5);
    EXPECT_DOUBLE_EQ(pct.montantTTC(), 2146.5);
    // 3 x 2500 = 7500, less the flat 500 leaves 7000; VAT is 1347.5.
    const auto montant = devisTestLigne(3, 2500, 500, "montant", 19.25);
    EXPECT_DOUBLE_EQ(montant.montantRemise(), 500);  // once for the line, not per unit
    EXPECT_DOUBLE_EQ(montant.montantHT(), 7000);
    EXPECT_DOUBLE_EQ(montant.montantTVA(), 1347.5);
    EXPECT_DOUBLE_EQ(montant.montantTTC(), 8347.5);
    // The kind is matched exactly, so these spellings fall back to a percentage: 10% of 7500 is
    // 750.
    for (const char* t : {"Montant", "MONTANT", ""})
        EXPECT_DOUBLE_EQ(devisTestLigne(3, 2500, 10, t, 0).montantRemise(), 750) << t;
}

TEST(DevisTest, GlobalDiscountLowersVatInProportion) {
    // Nets of 1800 and 500 make 2300; the 10% global discount takes 230 and leaves 2070. The
    // second line is untaxed, so the VAT comes from the first alone: 346.5 x 0.9.
    const auto d = devisTestDevis({devisTestLigne(2, 1000, 10, "pourcentage", 19.25),
                                   devisTestLigne(1, 500, 0, "pourcentage", 0)},
                                  10);
    EXPECT_DOUBLE_EQ(d.sousTotalHT(), 2300);
    EXPECT_DOUBLE_EQ(d.montantRemiseGlobale(), 230);
    EXPECT_DOUBLE_EQ(d.totalHT(), 2070);
    EXPECT_DOUBLE_EQ(d.totalTVA(), 346.5 * 0.9);
    EXPECT_DOUBLE_EQ(d.totalTTC(), 2070 + 346.5 * 0.9);
    const auto detail = d.detailTva();
    ASSERT_EQ(detail.size(), 2u);
    // The 19.25 line was entered first, so finding 0 here shows that detailTva sorts.
    EXPECT_EQ(detail[0].taux, 0);  // ascending rates
    EXPECT_DOUBLE_EQ(detail[0].baseHT, 450);
    EXPECT_EQ(detail[0].montantTva, 0);
    EXPECT_EQ(detail[1].taux, 19.25);
    EXPECT_DOUBLE_EQ(detail[1].baseHT, 1620);
    EXPECT_DOUBLE_EQ(detail[1].montantTva, 311.85);
    const Json dj = detail[1].toJson();
    std::vector<std::string> keys;
    // Keys must come out in the order they were written; sorted by name, baseHT would come before
    // taux.
    for (auto it = dj.begin(); it != dj.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"taux", "baseHT", "montantTva"}));

    const auto sansRemise = devisTestDevis({devisTestLigne(1, 100, 0, "", 19.25), devisTestLigne(3, 7, 0, "", 5.5)});
    // Compared with EXPECT_EQ rather than EXPECT_DOUBLE_EQ: without a global discount the VAT must
    // equal the sum of the lines to the last bit.
    EXPECT_EQ(sansRemise.totalTVA(), sansRemise.lignes[0].montantTVA() + sansRemise.lignes[1].montantTVA());

    // A percentage discount on a subtotal of 0, where a division by the subtotal would give NaN;
    // the VAT must be a plain 0.
    const auto zero = devisTestDevis({devisTestLigne(0, 100, 0, "", 19.25)}, 10);
    EXPECT_EQ(zero.totalTVA(), 0);

    const auto vide = devisTestDevis({});
    EXPECT_EQ(vide.sousTotalHT(), 0);
    EXPECT_EQ(vide.totalTTC(), 0);
    EXPECT_TRUE(vide.detailTva().empty());
    EXPECT_EQ(vide.nombreArticles(), 0);
    EXPECT_FALSE(vide.peutEtreEnvoye());
    // An amount discount is not capped by the subtotal: 50 off an empty quote gives -50, and still
    // no VAT.
    const auto cinquante = devisTestDevis({}, 50, "montant");
    EXPECT_EQ(cinquante.montantRemiseGlobale(), 50);
    EXPECT_EQ(cinquante.totalHT(), -50);
    EXPECT_EQ(cinquante.totalTVA(), 0);
    EXPECT_EQ(cinquante.totalTTC(), -50);

    // 2.7 counts 2, 1.2 counts 1 and NaN counts 0.
    EXPECT_EQ(devisTestDevis({devisTestLigne(2.7, 1, 0, "", 0), devisTestLigne(1.2, 1, 0, "", 0),
                              devisTestLigne(std::nan(""), 1, 0, "", 0)})
                  .nombreArticles(),
              3);
}

TEST(DevisTest, ValidityUsesTheDeviceClock) {
    // The test keeps its own pointer to the clock so it can move the time between cases.
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2024, 2, 9));
    Clock::setInstance(clock);
    auto d = devisTestDevis({devisTestLigne(1, 1, 0, "", 0)});
    d.statut = StatutDevis::accepte;
    struct Case {
        Duration offset;  // now relative to dateValidite
        std::int64_t jours;
        bool expire;
    };
    // Covers both sides of the end date: half a day past it, the day count is still 0 although the
    // quote has expired, which is why both answers are checked.
    const std::vector<Case> cases = {
        {-std::chrono::hours(36), 1, false},
        {Duration(0), 0, false},
        {std::chrono::hours(12), 0, true},
        {std::chrono::hours(36), -1, true},
    };
    for (const auto& c : cases) {
        clock->set(d.dateValidite + c.offset);
        EXPECT_EQ(d.joursRestants(), c.jours);
        EXPECT_EQ(d.estExpire(), c.expire);
        EXPECT_EQ(d.peutEtreConverti(), !c.expire);
    }
    EXPECT_FALSE(d.peutEtreEnvoye());
    // The clock still stands 36 hours past the end date, so this also shows that sending does not
    // depend on expiry.
    d.statut = StatutDevis::brouillon;
    EXPECT_TRUE(d.peutEtreEnvoye());
    Clock::setInstance(nullptr);
}

TEST(DevisTest, JsonDefaultsAndReadingCases) {
    const DateTime now = DateTime::utc(2024, 3, 1, 8);
    Clock::setInstance(std::make_shared<ManualClock>(now));
    // Holds little beyond what the reader requires, so the checks that follow see the defaults for
    // the absent keys.
    const Json base = Json::parse(
        R"({"id":"d1","numero":"DEV-1","clientId":"c","clientNom":"C","dateDevis":"2024-03-01","dateValidite":"2024-03-31T00:00:00Z",
            "lignes":[{"id":"l","description":"x","quantite":1,"prixUnitaireHT":10}]})");
    const Devis d = Devis::fromJson(base);
    EXPECT_EQ(d.type, TypeDevis::devis);
    EXPECT_EQ(d.statut, StatutDevis::brouillon);
    EXPECT_EQ(d.dureeValidite, 30);
    EXPECT_EQ(d.remiseGlobaleType, "pourcentage");
    EXPECT_EQ(d.devise, "XAF");
    EXPECT_EQ(d.tauxChange, 1);
    EXPECT_EQ(d.createdBy, "");
    EXPECT_EQ(d.createdByName, "Inconnu");
    EXPECT_EQ(d.createdAt, now);  // the application clock, a UTC value
    EXPECT_EQ(d.updatedAt, now);
    EXPECT_EQ(d.lignes[0].tauxTva, 19.25);
    EXPECT_EQ(d.lignes[0].unite, "unité");
    EXPECT_EQ(d.lignes[0].remiseType, "pourcentage");
    EXPECT_EQ(d.lignes[0].code, "");

    struct Case {
        const char* patch;
        bool ok;
    };
    // Odd numbers and unknown enum values are tolerated, while a wrong type in a text, amount,
    // date or address, or a missing required key, is refused.
    const std::vector<Case> cases = {
        {R"({"dureeValidite":14.9})", true},
        {R"({"statut":"Accepte"})", true},
        {R"({"type":7})", true},
        {R"({"clientEmail":5})", false},
        {R"({"remiseGlobale":"10"})", false},
        {R"({"piecesJointes":["a",1]})", false},
        {R"({"clientAdresse":"Douala"})", false},
        {R"({"clientAdresse":{"ville":3}})", false},
        {R"({"dateConversion":"bientôt"})", false},
        {R"({"createdAt":"bientôt"})", false},
        {R"({"dateValidite":null})", false},
        {R"({"clientNom":null})", false},
        {R"({"lignes":[{"id":"l","description":"x","quantite":"1","prixUnitaireHT":10}]})", false},
        {R"({"lignes":[{"id":"l","quantite":1,"prixUnitaireHT":10}]})", false},
    };
    for (const auto& c : cases) {
        Json j = base;
        // merge_patch removes a key whose patch value is null, so the null cases test an absent
        // key. Arrays are replaced whole, which is why the "lignes" cases spell out a full line.
        j.merge_patch(Json::parse(c.patch));
        if (c.ok)
            EXPECT_NO_THROW(Devis::fromJson(j)) << c.patch;
        else
            EXPECT_THROW(Devis::fromJson(j), JsonReadError) << c.patch;
    }
    Json j = base;
    j.merge_patch(Json::parse(R"({"dureeValidite":14.9,"statut":"Accepte"})"));
    // 14.9 is cut to 14, and "Accepte" does not match "accepte" by case, so the status falls back
    // to brouillon.
    EXPECT_EQ(Devis::fromJson(j).dureeValidite, 14);
    EXPECT_EQ(Devis::fromJson(j).statut, StatutDevis::brouillon);

    const Json written = d.toJson();
    // The written form also carries derived values such as estExpire and joursRestants, and absent
    // optionals appear as null instead of being left out.
    EXPECT_EQ(written.size(), 37u);
    for (const char* key : {"clientAdresse", "factureId", "dateConversion"})
        EXPECT_TRUE(written.contains(key) && written[key].is_null()) << key;
    EXPECT_EQ(written["lignes"][0].size(), 17u);
    EXPECT_EQ(written["estExpire"], false);
    // From 1 March 08:00 to 31 March 00:00 is 29 days and 16 hours, cut to 29.
    EXPECT_EQ(written["joursRestants"], 29);
    Clock::setInstance(nullptr);
}

TEST(DevisTest, JsonRoundTripWithLinesAndCopy) {
    auto d = devisTestDevis({devisTestLigne(2, 1000, 10, "pourcentage", 19.25),
                             devisTestLigne(3, 2500, 500, "montant", 5.5)},
                            5, "montant");
    d.lignes[0].articleId = "a1";
    d.lignes[0].varianteId = "v1";
    d.lignes[0].code = "ART";
    d.lignes[0].taxeId = "tva_19_25";
    d.lignes[0].compteComptable = "706";
    d.lignes[1].unite = "heure";
    d.type = TypeDevis::estimation;
    d.clientAdresse = clients::Adresse{.adresse = "1 rue X", .ville = "Douala", .codePostal = std::nullopt, .pays = "CM"};
    d.clientEmail = "c@x.cm";
    d.clientTelephone = "690";
    d.clientTva = "M01";
    d.dureeValidite = 15;
    d.statut = StatutDevis::converti;
    d.factureId = "f1";
    d.dateConversion = DateTime::local(2024, 1, 20, 9);
    d.raisonRefus = "r";
    // Values such as "EUR", 655.957 and 15 days differ from the defaults, so a key lost on the way
    // would show instead of being refilled.
    d.devise = "EUR";
    d.tauxChange = 655.957;
    d.notes = "n";
    d.notesInternes = "ni";
    d.mentionsLegales = "ml";
    d.piecesJointes = {"a.pdf", "b.png"};
    d.createdBy = "u1";
    d.createdByName = "Awa";
    d.createdAt = DateTime::utc(2024, 1, 10, 8);
    d.updatedAt = DateTime::local(2024, 1, 20, 9);

    // Fixed because toJson writes values that depend on the current time; the two forms compared
    // below must see the same instant.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 1, 25)));
    const Devis back = Devis::fromJson(Json::parse(d.toJson().dump()));
    // The JSON form holds every field, the UTC or local form of each date included.
    EXPECT_EQ(back.toJson(), d.toJson());
    EXPECT_EQ(back.lignes, d.lignes);
    EXPECT_EQ(back.clientAdresse->ville, "Douala");
    EXPECT_FALSE(back.clientAdresse->codePostal);
    Clock::setInstance(nullptr);
    EXPECT_TRUE(back.createdAt.isUtc());
    EXPECT_FALSE(back.updatedAt.isUtc());

    const DateTime stamp = DateTime::utc(2024, 1, 21, 10);
    // notes is passed as nullopt and must keep its old "n", while the status, the reason and the
    // update stamp change.
    const auto refuse = d.copyWith({.statut = StatutDevis::refuse, .raisonRefus = "trop cher", .notes = std::nullopt},
                                   stamp);
    EXPECT_EQ(refuse.statut, StatutDevis::refuse);
    EXPECT_EQ(refuse.raisonRefus, "trop cher");
    EXPECT_EQ(refuse.notes, "n");
    EXPECT_EQ(refuse.id, d.id);
    EXPECT_EQ(refuse.numero, d.numero);
    EXPECT_EQ(refuse.createdAt, d.createdAt);
    EXPECT_EQ(refuse.updatedAt, stamp);
    EXPECT_EQ(enumToString(StatutDevis::converti), "StatutDevis.converti");
}

}  // namespace
}  // namespace tavrin::devis
