/*
 * Checks the arithmetic, the JSON form and the copying of sales, their lines and their payments.
 * Small builders make a line, a sale and a payment with fixed ids and dates, so a test states just
 * the figures it is about. Reading is tried both on a sale written out by toJson and on
 * hand-written JSON, where some bad values fall back to a default and others throw JsonReadError.
 * One test replaces the shared Clock, because a missing creation date is filled from the current
 * time, and puts it back at its end.
 */
#include "features/ventes/models/vente.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/clock.h"

namespace tavrin::ventes {
namespace {

// The price goes into prixUnitaireHT but counts as VAT-inclusive; tva and remise are percentages.
// Designated initializers must follow the order in which the struct declares its fields, so
// reordering LigneVente affects this builder too.
LigneVente venteTestLigne(double quantite, double prix, double tva, double remise = 0) {
    return LigneVente{.id = "l", .articleId = "a", .articleCode = "C", .articleNom = "Article",
                      .quantite = quantite, .prixUnitaireHT = prix, .tva = tva, .remise = remise};
}

// The default arguments give a draft with no discount and nothing paid. The sale date and
// createdAt are the same UTC instant, which keeps results independent of the machine's clock.
Vente venteTestVente(std::vector<LigneVente> lignes, double remiseGlobale = 0, std::vector<Paiement> paiements = {}) {
    return Vente{.id = "v1", .reference = "V-001", .date = DateTime::utc(2024, 3, 1, 9), .lignes = std::move(lignes),
                 .remiseGlobale = remiseGlobale, .paiements = std::move(paiements), .createdBy = "u1",
                 .createdByName = "Awa", .createdAt = DateTime::utc(2024, 3, 1, 9)};
}

Paiement venteTestPaiement(double montant, TypePaiement type = TypePaiement::especes) {
    return Paiement{.id = "p", .type = type, .montant = montant, .date = DateTime::utc(2024, 3, 1, 9, 5)};
}

// VAT is taken out of the price, not added on top: 2 x 59 = 118 at 18% contains 118 x 18 / 118 =
// 18.
TEST(VenteTest, AmountsTakeTheVatOutOfInclusivePrices) {
    const auto ligne = venteTestLigne(2, 59, 18);
    EXPECT_DOUBLE_EQ(ligne.montantHT(), 118);
    EXPECT_DOUBLE_EQ(ligne.montantTVA(), 18);

    // A 50% global discount halves the amount due, 118 to 59, and the contained VAT with it, 18 to
    // 9.
    const auto v = venteTestVente({ligne}, 50);
    EXPECT_DOUBLE_EQ(v.sousTotal(), 118);
    EXPECT_DOUBLE_EQ(v.remiseMontant(), 59);
    EXPECT_DOUBLE_EQ(v.montantHT(), 59);
    EXPECT_DOUBLE_EQ(v.montantTVA(), 9);
    EXPECT_DOUBLE_EQ(v.resteAPayer(), 59);
    EXPECT_FALSE(v.estPayee());

    // The line discount comes off before the VAT is extracted: 100 less 10% is 90, and 90 x 20 /
    // 120 = 15.
    const auto remisee = venteTestLigne(1, 100, 20, 10);
    EXPECT_DOUBLE_EQ(remisee.montantHT(), 90);
    EXPECT_DOUBLE_EQ(remisee.montantTVA(), 15);
    // A rate that is zero, negative or not a number yields no VAT, so one bad rate cannot turn a
    // sale's VAT total into NaN or a negative figure.
    EXPECT_EQ(venteTestLigne(1, 100, 0).montantTVA(), 0);
    EXPECT_EQ(venteTestLigne(1, 100, -5).montantTVA(), 0);
    EXPECT_EQ(venteTestLigne(1, 100, std::nan("")).montantTVA(), 0);

    const auto vide = venteTestVente({});
    EXPECT_EQ(vide.sousTotal(), 0);
    EXPECT_EQ(vide.montantTVA(), 0);
    EXPECT_EQ(vide.resteAPayer(), 0);
    // An empty sale owes 0, which is within the tolerance, so it counts as paid.
    EXPECT_TRUE(vide.estPayee());
    EXPECT_EQ(vide.nombreArticles(), 0);
}

// Two rules meet here: the price is first rounded to whole francs, then the remainder is compared
// with the tolerance. So 100.4 is due as 100 and a payment of 100 settles it, while 100.5 is due
// as 101 and leaves 1. Paying 99.98 of 100 leaves 0.02, above the tolerance, and paying 120 of 100
// still counts as paid.
TEST(VenteTest, PaidWithinOneHundredthBoundaryIncluded) {
    struct Case {
        double prix;
        std::vector<Paiement> paiements;
        bool payee;
    };
    // Comparisons such as less-than or equal are false for NaN, so a paid test written as
    // "remainder at most the tolerance" answers no, while one written as "not above it" would
    // answer yes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        // A price counts in the whole francs it is shown in.
        {0.4, {}, true},
        {0.5, {}, false},
        {100, {venteTestPaiement(99.995)}, true},  // 0.005 left
        {100.4, {venteTestPaiement(100)}, true},
        {100.5, {venteTestPaiement(100)}, false},
        {100, {venteTestPaiement(99.98)}, false},
        {100, {venteTestPaiement(60), venteTestPaiement(60, TypePaiement::cb)}, true},  // overpaid
        {nan, {}, false},                          // no number is never paid
    };
    for (const auto& c : cases) {
        const auto v = venteTestVente({venteTestLigne(1, c.prix, 18)}, 0, c.paiements);
        EXPECT_EQ(v.estPayee(), c.payee) << c.prix << " " << v.resteAPayer();
    }
}

TEST(VenteTest, ArticleCountTruncatesAndCountsNoNumberAsZero) {
    // Each line is truncated before the sum: 2.9 and 0.4 give 2 + 0 = 2, where truncating the sum
    // 3.3 would give 3.
    EXPECT_EQ(venteTestVente({venteTestLigne(2.9, 1, 0), venteTestLigne(0.4, 1, 0)}).nombreArticles(), 2);
    // Truncation goes toward zero: -1.5 counts as -1, so the total is -1 + 3 = 2. Rounding down
    // would give -2 + 3 = 1.
    EXPECT_EQ(venteTestVente({venteTestLigne(-1.5, 1, 0), venteTestLigne(3, 1, 0)}).nombreArticles(), 2);
    // A stored line that lacks its quantity reads NaN; it must count 0, not crash.
    EXPECT_EQ(venteTestVente({venteTestLigne(std::nan(""), 1, 0), venteTestLigne(2, 1, 0)}).nombreArticles(), 2);
    // Infinity and 1e300 do not fit a 64-bit integer, and converting such a double is undefined
    // behaviour in C++, so these quantities have to be caught before the cast. They count as 0.
    EXPECT_EQ(venteTestVente({venteTestLigne(std::numeric_limits<double>::infinity(), 1, 0)}).nombreArticles(), 0);
    EXPECT_EQ(venteTestVente({venteTestLigne(1e300, 1, 0)}).nombreArticles(), 0);
}

TEST(VenteTest, JsonRoundTripKeepsEveryFieldAndZones) {
    // A fractional quantity and a negative discount are used on purpose of coverage: both must
    // come back from JSON unchanged, neither rounded nor clamped.
    auto ligne = venteTestLigne(1.5, 59, 18, -2);
    ligne.varianteId = "var";
    ligne.prixAchat = 30;
    ligne.prestataireId = 7;
    ligne.prestataireNom = "Bob";
    ligne.zoneImpressionId = "cuisine";
    ligne.emplacementId = "e1";
    ligne.emplacementNom = "Rayon";
    ligne.formuleId = "f1";
    auto v = venteTestVente({ligne, venteTestLigne(2, 10, 0)}, 5,
                            {venteTestPaiement(10), Paiement{.id = "p2", .type = TypePaiement::mobileMoney,
                                                             .nomMode = "Orange", .montant = 3.5, .reference = "TX1",
                                                             .date = DateTime::local(2024, 3, 1, 10)}});
    v.clientId = "c1";
    v.clientNom = "Client";
    v.tiersPayantId = "t1";
    v.couvertureTiers = 80;
    v.groupeTiersId = "g1";
    v.pointsFideliteGagnes = 12;
    v.notes = "n";
    v.emplacementId = "pos1";
    v.emplacementNom = "Caisse 1";
    v.enParking = true;
    v.parkingNom = "Table 3";
    v.mouvementDestockageId = "m1";
    v.updatedAt = DateTime::local(2024, 3, 2, 8);
    v.validatedBy = "u2";
    v.validatedByName = "Bea";
    v.validatedAt = DateTime::utc(2024, 3, 1, 11);
    v.statut = StatutVente::enAttenteDestockage;

    const Json j = v.toJson();
    // The key count makes a key added to or dropped from the written sale show up here. ASSERT
    // stops the test at once, since the checks below rely on the object's shape.
    ASSERT_EQ(j.size(), 30u);
    // Keys stay in the order they are written. Sorted keys would put "date" before "id".
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_EQ((--j.end()).key(), "mouvementDestockageId");
    // Both keys carry the same figure because amounts already include VAT; the same holds for the
    // two price keys and the two amount keys of a line.
    EXPECT_EQ(j["montantHT"], j["montantTTC"]);
    // A UTC time is written with a trailing Z and a local one without it. That suffix is what lets
    // the zone survive the round trip.
    EXPECT_EQ(j["date"], "2024-03-01T09:00:00.000Z");
    EXPECT_EQ(j["updatedAt"], "2024-03-02T08:00:00.000");
    EXPECT_EQ(j["statut"], "enAttenteDestockage");
    EXPECT_TRUE(j["pointsFideliteGagnes"].is_number_integer());
    const Json& jl = j["lignes"][0];
    ASSERT_EQ(jl.size(), 20u);
    EXPECT_EQ(jl["prixVente"], jl["prixUnitaireHT"]);
    EXPECT_EQ(jl["montantHT"], jl["montantTTC"]);
    EXPECT_EQ(j["paiements"][1]["type"], "mobileMoney");

    // Going through dump and parse tests the text itself, not just the in-memory object. The
    // comparison uses the defaulted operator==, so it reaches into the lines and payments as well.
    const Vente back = Vente::fromJson(Json::parse(j.dump()));
    EXPECT_EQ(back, v);
    EXPECT_TRUE(back.date.isUtc());
    EXPECT_FALSE(back.updatedAt->isUtc());
    EXPECT_EQ(back.paiements[1].displayNom(), "Orange");
}

TEST(VenteTest, JsonReadingCases) {
    // A sale without createdAt takes the current time, so the clock is pinned to make that default
    // predictable.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 5, 1, 12)));
    // The three keys here are enough for a sale to be read; the block below lists what the other
    // fields become.
    const Json base = Json::parse(R"({"id":"v1","reference":"R","date":"2024-03-01T09:00:00Z"})");
    {
        const Vente v = Vente::fromJson(base);
        EXPECT_EQ(v.statut, StatutVente::brouillon);
        EXPECT_TRUE(v.lignes.empty());
        EXPECT_TRUE(v.paiements.empty());
        EXPECT_EQ(v.remiseGlobale, 0);
        EXPECT_EQ(v.pointsFideliteGagnes, 0);
        EXPECT_FALSE(v.enParking);
        EXPECT_EQ(v.createdBy, "");
        EXPECT_EQ(v.createdByName, "Inconnu");
        // The default is the clock's instant turned into local time, unlike a stored time ending
        // in Z, which stays UTC.
        EXPECT_EQ(v.createdAt, DateTime::utc(2024, 5, 1, 12).toLocal());
        EXPECT_FALSE(v.createdAt.isUtc());
    }
    struct Case {
        const char* patch;
        bool ok;
    };
    const Json ligneOk = Json::parse(R"({"id":"l","articleId":"a","articleCode":"C","articleNom":"N","quantite":1,"prixUnitaireHT":2})");
    const std::vector<Case> cases = {
        {R"({"statut":"Payee"})", true},               // other case: fallback
        {R"({"statut":42})", true},                    // enumerations never fail
        {R"({"updatedAt":"hier"})", true},             // tolerant
        {R"({"updatedAt":12})", false},                // not text
        {R"({"validatedAt":"hier"})", false},          // strict
        {R"({"createdAt":"hier"})", false},
        {R"({"date":"hier"})", false},
        {R"({"date":null})", false},
        {R"({"id":5})", false},
        {R"({"reference":null})", false},
        {R"({"pointsFideliteGagnes":3.0})", false},    // an integer field refuses 3.0
        {R"({"pointsFideliteGagnes":3})", true},
        {R"({"remiseGlobale":"5"})", false},
        {R"({"couvertureTiers":80})", true},           // any number for a double
        {R"({"clientId":12})", false},
        {R"({"enParking":"oui"})", false},
        {R"({"lignes":{}})", false},
        {R"({"lignes":[1]})", false},
        {R"({"paiements":[{"id":"p","montant":1,"date":"x"}]})", false},
        {R"({"paiements":[{"id":"p","montant":1,"date":"2024-01-01","type":"bitcoin"}]})", true},
    };
    for (const auto& c : cases) {
        Json j = base;
        // In a JSON merge patch a null removes the key instead of storing null. The "date" and
        // "reference" patches with null therefore test a missing required key, and the other
        // patches add or replace a value.
        j.merge_patch(Json::parse(c.patch));
        if (c.ok)
            EXPECT_NO_THROW(Vente::fromJson(j)) << c.patch;
        else
            EXPECT_THROW(Vente::fromJson(j), JsonReadError) << c.patch;
    }
    {
        // Unknown enumeration names are not errors: "Payee" with a capital reads as brouillon and
        // "bitcoin" as especes. A date without a zone reads as local time.
        Json j = base;
        j["statut"] = "Payee";
        j["paiements"] = Json::parse(R"([{"id":"p","montant":1,"date":"2024-01-01","type":"bitcoin"}])");
        const Vente v = Vente::fromJson(j);
        EXPECT_EQ(v.statut, StatutVente::brouillon);
        EXPECT_EQ(v.paiements[0].type, TypePaiement::especes);
        EXPECT_FALSE(v.paiements[0].date.isUtc());
    }
    {
        // Line defaults and a line error failing the sale with its path.
        Json j = base;
        j["lignes"] = Json::array({ligneOk});
        const Vente v = Vente::fromJson(j);
        // A line that names no rate gets 20% VAT, not 0, so leaving the key out changes the VAT
        // contained in the sale.
        EXPECT_EQ(v.lignes[0].tva, 20);
        EXPECT_EQ(v.lignes[0].remise, 0);
        Json bad = ligneOk;
        // An integer field looks at the JSON number's type, not its value: 4.0 is refused although
        // it is whole.
        bad["prestataireId"] = 4.0;
        j["lignes"] = Json::array({ligneOk, bad});
        try {
            Vente::fromJson(j);
            ADD_FAILURE() << "a fractional prestataireId must fail";
        } catch (const JsonReadError& e) {
            // Line positions in the path count from 0, so the second line is lignes[1]. The
            // exception is caught by hand because EXPECT_THROW alone would not check its key.
            EXPECT_EQ(e.key(), "lignes[1].prestataireId");
        }
        // Each required key is removed in turn from a valid line, so a failure can come from that
        // key alone.
        for (const char* key : {"id", "articleId", "articleCode", "articleNom", "quantite", "prixUnitaireHT"}) {
            Json l = ligneOk;
            l.erase(key);
            EXPECT_THROW(LigneVente::fromJson(l), JsonReadError) << key;
        }
    }
    // The manual clock is held outside this test and would otherwise outlive it.
    Clock::setInstance(nullptr);
}

// A sale from an order names the order once when made now; one stored with
// the prefix twice keeps its number, which its invoice bears.
TEST(VenteTest, AnOrdersSaleNumberCarriesItsPrefixOnce) {
    const std::pair<const char*, const char*> cas[] = {
        {"CMD-26000001", "CMD-26000001"}, {"CMDCMD-26000001", "CMD-26000001"}, {"0042", "CMD0042"}};
    for (const auto& [commande, vente] : cas) EXPECT_EQ(Vente::referenceDepuisCommande(commande), vente) << commande;
    // Reading keeps a stored number exactly as it is, doubled prefix included;
    // referenceDepuisCommande is what reduces the prefix, when given the order's number.
    const Json stockee = Json::parse(R"({"id":"v1","reference":"CMDCMD-26000001","date":"2024-03-01T09:00:00Z"})");
    EXPECT_EQ(Vente::fromJson(stockee).reference, "CMDCMD-26000001");
    const Json ticket = Json::parse(R"({"id":"v2","reference":"TKT-CMD-1","date":"2024-03-01T09:00:00Z"})");
    EXPECT_EQ(Vente::fromJson(ticket).reference, "TKT-CMD-1");
}

TEST(VenteTest, CopyClearsOnlyTheClientAndPayerFields) {
    auto v = venteTestVente({venteTestLigne(1, 10, 0)});
    v.clientId = "c1";
    v.clientNom = "Client";
    v.couvertureTiers = 50;
    v.notes = "garder";
    v.updatedAt = DateTime::utc(2024, 3, 1);

    EXPECT_EQ(v.copyWith({}), v);
    // The typed empty optional matters: it fills the outer optional with an empty inner one,
    // meaning "clear this". A bare std::nullopt or {} would leave the outer one empty, meaning
    // "leave unchanged".
    const auto sansClient = v.copyWith({.clientId = std::optional<std::string>{}, .clientNom = std::optional<std::string>{},
                                        .couvertureTiers = std::optional<double>{}});
    EXPECT_FALSE(sansClient.clientId);
    EXPECT_FALSE(sansClient.clientNom);
    EXPECT_FALSE(sansClient.couvertureTiers);
    EXPECT_EQ(sansClient.notes, "garder");
    const auto payee = v.copyWith({.statut = StatutVente::payee, .mouvementDestockageId = "m1"});
    EXPECT_EQ(payee.statut, StatutVente::payee);
    EXPECT_EQ(payee.mouvementDestockageId, "m1");
    EXPECT_EQ(payee.updatedAt, v.updatedAt);
    EXPECT_EQ(payee.id, "v1");
    // enumToString puts the type name in front, while JSON stores the bare name "payee". The two
    // forms are not interchangeable.
    EXPECT_EQ(enumToString(StatutVente::payee), "StatutVente.payee");
}

TEST(VenteTest, LineCopyAndPaymentLabel) {
    auto l = venteTestLigne(1, 10, 0);
    l.emplacementId = "e1";
    l.emplacementNom = "Rayon";
    const auto sansLieu = l.copyWith({.emplacementId = std::optional<std::string>{}});
    EXPECT_FALSE(sansLieu.emplacementId);
    // Clearing the location's id leaves its name in place; a caller that wants both gone must
    // clear both.
    EXPECT_EQ(sansLieu.emplacementNom, "Rayon");
    const auto trois = l.copyWith({.quantite = 3});
    EXPECT_EQ(trois.quantite, 3);
    EXPECT_EQ(trois.emplacementId, "e1");

    EXPECT_EQ(venteTestPaiement(1, TypePaiement::mobileMoney).displayNom(), "Mobile Money");
    EXPECT_EQ(venteTestPaiement(1, TypePaiement::cheque).displayNom(), "Chèque");
    auto p = venteTestPaiement(1, TypePaiement::cb);
    p.nomMode = "";
    EXPECT_EQ(p.displayNom(), "");  // a mode name, even empty, wins over the kind's label
    EXPECT_EQ(enumName(TypePaiement::credit), "credit");
    EXPECT_EQ(typePaiementLabel(TypePaiement::especes), "Espèces");
}

}  // namespace
}  // namespace tavrin::ventes
