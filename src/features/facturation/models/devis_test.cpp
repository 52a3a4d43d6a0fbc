/*
 * Checks the invoicing quote's amounts, validity, JSON defaults and failures, and its agreement
 * with the quotes module's document. A manual clock fixed by the fixture makes the clock-dependent
 * values exact. The tests start from one example quote or a minimal JSON object and change what
 * each case needs.
 */
#include "features/facturation/models/devis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/services/mongo_sync_service.h"
#include "features/devis/models/devis.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;

// The arguments are quantity, unit price, discount, discount type and VAT rate, in that order;
// four of them are doubles, so a swap compiles.
LigneDevis devisTestLigne(double q, double p, double remise, std::string type, double taux) {
    return LigneDevis{.id = "l", .description = "Article", .quantite = q, .prixUnitaireHT = p, .remise = remise,
                      .remiseType = std::move(type), .tauxTva = taux};
}

class DevisFacturationTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    // Takes the manual clock out again, so that it does not stay installed for the tests that
    // follow.
    void TearDown() override { Clock::setInstance(nullptr); }
    // Declared before the clock, because members are initialised in declaration order and the
    // clock starts from this value.
    const DateTime now = DateTime::utc(2025, 3, 1, 12);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(now);

    // The lines come to 1800 (2 × 1000 less 10 %) at 19.25 % and 500 at 0 %. The global discount
    // of 10 is a percentage by default, and the validity ends 30 days after now.
    Devis exemple() {
        return Devis{.id = "d1", .numero = "DEV-1", .clientId = "c", .clientNom = "C", .dateDevis = now,
                     .dateValidite = now + 720h,
                     .lignes = {devisTestLigne(2, 1000, 10, "pourcentage", 19.25),
                                devisTestLigne(1, 500, 0, "pourcentage", 0)},
                     .remiseGlobale = 10};
    }
};

TEST_F(DevisFacturationTest, WorkedAmounts) {
    // 3 × 2500 is 7500, less 500 is 7000; VAT at 19.25 % is 1347.5, which makes 8347.5.
    auto l = devisTestLigne(3, 2500, 500, "montant", 19.25);
    EXPECT_DOUBLE_EQ(l.montantRemise(), 500);
    EXPECT_DOUBLE_EQ(l.montantHT(), 7000);
    EXPECT_DOUBLE_EQ(l.montantTVA(), 1347.5);
    EXPECT_DOUBLE_EQ(l.montantTTC(), 8347.5);
    // The type is matched with its case, so this spelling is read as a percentage.
    l.remiseType = "MONTANT";
    EXPECT_DOUBLE_EQ(l.montantRemise(), 37500);  // 500 % of 7500

    Devis d = exemple();
    EXPECT_DOUBLE_EQ(d.sousTotalHT(), 2300);
    EXPECT_DOUBLE_EQ(d.montantRemiseGlobale(), 230);
    EXPECT_DOUBLE_EQ(d.totalHT(), 2070);
    // The VAT before the global discount is 19.25 % of 1800, or 346.5. The ratio 0.9 brings it to
    // 311.85, and 2070 + 311.85 gives the total below.
    EXPECT_DOUBLE_EQ(d.totalTVA(), 346.5 * (2070.0 / 2300.0));
    EXPECT_NEAR(d.totalTTC(), 2381.85, 1e-9);
    auto t = d.detailTva();
    ASSERT_EQ(t.size(), 2u);
    // The zero-rate line is second in the quote but comes first in the breakdown.
    EXPECT_EQ(t[0].taux, 0);
    EXPECT_NEAR(t[0].baseHT, 450, 1e-9);
    EXPECT_NEAR(t[1].baseHT, 1620, 1e-9);
    EXPECT_NEAR(t[1].montantTva, 311.85, 1e-9);

    // Zero subtotal: the ratio is 0; no lines with a "montant" discount of 50.
    d.lignes = {devisTestLigne(1, 0, 0, "", 19.25)};
    EXPECT_EQ(d.totalTVA(), 0);
    d.lignes.clear();
    d.remiseGlobale = 50;
    d.remiseGlobaleType = "montant";
    EXPECT_EQ(d.montantRemiseGlobale(), 50);
    // An amount discount is not limited to the subtotal: 0 - 50 gives -50.
    EXPECT_EQ(d.totalHT(), -50);
    EXPECT_EQ(d.totalTVA(), 0);
    EXPECT_EQ(d.totalTTC(), -50);
    EXPECT_TRUE(d.detailTva().empty());

    // The quantities add up to 3.9, so the expected 3 tells truncation from rounding, which would
    // give 4.
    d.lignes = {devisTestLigne(2.7, 1, 0, "", 0), devisTestLigne(1.2, 1, 0, "", 0)};
    EXPECT_EQ(d.nombreArticles(), 3);
}

TEST_F(DevisFacturationTest, ExpiryByTheDeviceClock) {
    Devis d = exemple();
    struct Cas {
        Duration decalage;
        std::int64_t jours;
        bool expire;
    };
    // The second case is expired with 0 days left, since 12 hours is less than a day. The last one
    // is the exact limit, which still counts as valid.
    for (const Cas& c : {Cas{36h, 1, false}, Cas{-12h, 0, true}, Cas{-36h, -1, true}, Cas{0h, 0, false}}) {
        d.dateValidite = now + c.decalage;
        EXPECT_EQ(d.joursRestants(), c.jours) << c.decalage.count();
        EXPECT_EQ(d.estExpire(), c.expire) << c.decalage.count();
    }
}

TEST_F(DevisFacturationTest, JsonDefaultsRoundTripAndFailures) {
    Json min = {{"id", "d"}, {"numero", "n"}, {"clientId", "c"}, {"clientNom", "C"},
                {"dateDevis", "2025-03-01"}, {"dateValidite", "2025-03-31T00:00:00Z"}, {"statut", "Accepte"},
                {"lignes", Json::array({{{"id", "l"}, {"description", "d"}, {"quantite", 1}, {"prixUnitaireHT", 5}}})}};
    Devis d = Devis::fromJson(min);
    EXPECT_EQ(d.type, TypeDevis::devis);
    // "Accepte" is not a listed name because of its capital, so the default is used and no error
    // is raised.
    EXPECT_EQ(d.statut, StatutDevis::brouillon);
    EXPECT_EQ(d.dureeValidite, 30);
    EXPECT_EQ(d.remiseGlobaleType, "pourcentage");
    EXPECT_EQ(d.devise, "XAF");
    EXPECT_EQ(d.tauxChange, 1);
    EXPECT_EQ(d.createdBy, "");
    EXPECT_EQ(d.createdByName, "Inconnu");
    EXPECT_EQ(d.createdAt, MongoSyncService::now());
    EXPECT_EQ(d.updatedAt, d.createdAt);
    EXPECT_EQ(d.lignes[0].tauxTva, 19.25);
    EXPECT_EQ(d.lignes[0].unite, "unité");
    Json k = min;
    k["dureeValidite"] = 14.9;
    EXPECT_EQ(Devis::fromJson(k).dureeValidite, 14);

    Json w = d.toJson();
    ASSERT_EQ(w.size(), 37u);
    EXPECT_EQ(w["clientAdresse"], nullptr);
    EXPECT_EQ(w["factureId"], nullptr);
    EXPECT_EQ(w["dateConversion"], nullptr);
    // From noon on 1 March to midnight on 31 March is 29.5 days, truncated to 29.
    EXPECT_EQ(w["joursRestants"], 29);
    EXPECT_EQ(w["estExpire"], false);
    EXPECT_EQ(Devis::fromJson(w).toJson(), w);

    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type. Each change breaks one key of a fresh copy.
    for (auto change : {+[](Json& x) { x["clientEmail"] = 1; }, +[](Json& x) { x["remiseGlobale"] = "10"; },
                        +[](Json& x) { x["piecesJointes"] = Json::array({1}); },
                        +[](Json& x) { x["clientAdresse"] = "Douala"; },
                        +[](Json& x) { x["dateConversion"] = "bientôt"; }, +[](Json& x) { x.erase("dateValidite"); },
                        +[](Json& x) { x["lignes"][0].erase("prixUnitaireHT"); }}) {
        Json x = min;
        change(x);
        EXPECT_THROW(Devis::fromJson(x), JsonReadError) << x.dump();
    }
}

TEST_F(DevisFacturationTest, ReadsTheQuotesModuleDocumentKeyForKey) {
    Devis d = exemple();
    d.type = TypeDevis::estimation;
    d.statut = StatutDevis::converti;
    d.clientAdresse = clients::Adresse{.adresse = "Rue 1", .ville = {}, .codePostal = {}, .pays = "Cameroun"};
    d.factureId = "f1";
    d.dateConversion = DateTime::local(2025, 3, 2, 9);
    d.piecesJointes = {"a.pdf"};
    d.createdAt = now;
    d.updatedAt = now;
    // The document passes through the other module's reader and writer, so a key that either side
    // drops or renames shows up in the comparisons below.
    Json ecrit = devis::Devis::fromJson(d.toJson()).toJson();  // written by the quotes module
    EXPECT_EQ(Devis::fromJson(ecrit).toJson(), ecrit);
    EXPECT_EQ(devis::Devis::fromJson(ecrit).toJson(), d.toJson());
}

}  // namespace
}  // namespace tavrin::facturation
