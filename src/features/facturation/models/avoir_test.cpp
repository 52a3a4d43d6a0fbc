/*
 * Checks a credit note's arithmetic, its status copy and its JSON form against figures worked out
 * by hand. The tests start from one small two-line note and change the fields they need. The JSON
 * test also installs a manual clock, because a note read without a creation date is stamped with
 * the current time, and removes it at the end.
 */
#include "features/facturation/models/avoir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

// A draft of 150 before tax with 100 already refunded. The lines give no VAT rate and the note no
// status or refund mode, so the tests that use it also rely on the defaults of those fields; the
// expected VAT of 19.25 on 100 comes from the line's default rate.
Avoir avoirTestAvoir() {
    return Avoir{
        .id = "av1",
        .numero = "AV-1",
        .factureOrigineId = "f1",
        .factureOrigineNumero = "FAC-1",
        .motif = MotifAvoir::retourMarchandise,
        .clientId = "c1",
        .clientNom = "Client",
        .dateAvoir = DateTime::utc(2025, 2, 1),
        .lignes = {LigneFacture{.id = "l1", .description = "a", .quantite = 1, .prixUnitaireHT = 100},
                   LigneFacture{.id = "l2", .description = "b", .quantite = 1, .prixUnitaireHT = 50}},
        .montantRembourse = 100,
        .createdBy = "u",
        .createdByName = "U",
        .createdAt = DateTime::utc(2025, 2, 1, 9),
    };
}

TEST(AvoirTest, TotalsAreThePlainSumsOfTheLines) {
    Avoir a = avoirTestAvoir();
    // Each line's VAT made once in whole francs: 19.25 is 19, 9.625 is 10.
    EXPECT_DOUBLE_EQ(a.totalHT(), 150);
    // 19 + 10, the sum of the two line amounts already rounded.
    EXPECT_DOUBLE_EQ(a.totalTVA(), 29);
    EXPECT_DOUBLE_EQ(a.totalTTC(), 179);
    // 179 credited less the 100 refunded by the fixture.
    EXPECT_DOUBLE_EQ(a.soldeAvoir(), 79);
    EXPECT_FALSE(a.estRembourse());
    // More than the 179 credited: the balance turns negative and the note still counts as
    // refunded.
    a.montantRembourse = 200;
    EXPECT_DOUBLE_EQ(a.soldeAvoir(), -21);
    EXPECT_TRUE(a.estRembourse());
    a.montantRembourse = std::nan("");
    EXPECT_FALSE(a.estRembourse());
    // A note without lines and without refund has a balance of 0, which is within the 0.01 limit
    // and so reads as refunded.
    a.lignes.clear();
    a.montantRembourse = 0;
    EXPECT_EQ(a.soldeAvoir(), 0);
    EXPECT_TRUE(a.estRembourse());
}

// A credit note for one of the three units of an invoice's line (1 333 less
// 7 %) and half its hours (2 of 4 at 12 500): each line made on the grid
// as the invoice's are, its totals the sums of the lines' parts.
TEST(AvoirTest, ACreditNoteForPartOfAnInvoiceAddsUpItsLinesOnTheGrid) {
    const LigneFacture article{.id = "l1", .description = "a", .quantite = 3, .prixUnitaireHT = 1333, .remise = 7,
                               .tauxTva = 19.25};
    const LigneFacture heures{.id = "l2", .description = "h", .quantite = 4, .prixUnitaireHT = 12500, .tauxTva = 19.25};
    Avoir a = avoirTestAvoir();
    // copyWith takes the new line's id and the credited quantity; price, discount and rate come
    // from the invoice's line. The discount is worked out again for one unit: 7 % of 1 333 is
    // 93.31, made 93.
    a.lignes = {article.copyWith("av-l1", 1), heures.copyWith("av-l2", 2)};
    a.montantRembourse = 0;
    // 1 333 - 93 = 1 240 with 239 of VAT; 25 000 with 4 813 (4 812.5 made once).
    EXPECT_DOUBLE_EQ(a.lignes[0].montantRemise(), 93);
    EXPECT_DOUBLE_EQ(a.totalHT(), 1240 + 25000);
    EXPECT_DOUBLE_EQ(a.totalTVA(), 239 + 4813);
    // 26 240 before tax and 5 052 of VAT, 31 292 in all; with nothing refunded the balance below
    // is that same amount.
    EXPECT_DOUBLE_EQ(a.totalTTC(), 26240 + 5052);
    EXPECT_DOUBLE_EQ(a.soldeAvoir(), a.totalTTC());
}

TEST(AvoirTest, CopyWithSetsTheStatusAndKeepsTheValidationUnlessGiven) {
    Avoir a = avoirTestAvoir();
    a.statut = StatutAvoir::valide;
    a.validatedBy = "v";
    a.validatedByName = "V";
    a.validatedAt = DateTime::utc(2025, 2, 2);
    // Called without a time, so the cancelled copy must keep the date and name of the earlier
    // validation.
    Avoir annule = a.copyWith(StatutAvoir::annule);
    EXPECT_EQ(annule.statut, StatutAvoir::annule);
    EXPECT_EQ(annule.validatedAt, a.validatedAt);
    EXPECT_EQ(annule.validatedBy, "v");
    EXPECT_EQ(annule.lignes.size(), 2u);

    Avoir b = avoirTestAvoir();
    Avoir v = b.copyWith(StatutAvoir::valide, DateTime::utc(2025, 2, 3));
    EXPECT_EQ(v.validatedAt, DateTime::utc(2025, 2, 3));
    // The draft had no validator, and copyWith fills in the time alone.
    EXPECT_FALSE(v.validatedBy || v.validatedByName);
}

TEST(AvoirTest, JsonRoundTripDefaultsAndFailures) {
    // A fixed clock makes the comparison of createdAt with MongoSyncService::now() exact further
    // down.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 12)));
    Avoir a = avoirTestAvoir();
    // A local date among the UTC ones, so the round trip covers both forms.
    a.dateRemboursement = DateTime::local(2025, 2, 5);
    Json j = a.toJson();
    // The 22 fields of the struct and the 4 computed figures; a field added to toJson changes this
    // count.
    ASSERT_EQ(j.size(), 26u);
    EXPECT_EQ(j["soldeAvoir"], 79);
    EXPECT_EQ(j["validatedAt"], nullptr);
    EXPECT_EQ(Avoir::fromJson(j).toJson(), j);
    // False totals put in the text must have no effect: the balance is computed from the lines and
    // is 79 again.
    j["totalHT"] = 1;
    j["soldeAvoir"] = 1;
    EXPECT_EQ(Avoir::fromJson(j).soldeAvoir(), 79);

    // The required keys, plus three values that are accepted though unusual: an unknown motif
    // falls back to autre, an integer is read as a double, and null lines give an empty list.
    Json min = {{"id", "a"}, {"numero", "n"}, {"factureOrigineId", "f"}, {"factureOrigineNumero", "F"},
                {"clientId", "c"}, {"clientNom", "C"}, {"dateAvoir", "2025-02-01"}, {"motif", "inconnu"},
                {"montantRembourse", 50}, {"lignes", nullptr}};
    Avoir m = Avoir::fromJson(min);
    EXPECT_TRUE(m.lignes.empty());
    EXPECT_EQ(m.montantRembourse, 50.0);
    // No lines, so 0 credited less 50 refunded.
    EXPECT_EQ(m.soldeAvoir(), -50);
    EXPECT_EQ(m.motif, MotifAvoir::autre);
    EXPECT_EQ(m.modeRemboursement, ModeRemboursement::avoirClient);
    EXPECT_EQ(m.statut, StatutAvoir::brouillon);
    EXPECT_EQ(m.createdBy, "");
    EXPECT_EQ(m.createdByName, "Inconnu");
    EXPECT_EQ(m.createdAt, MongoSyncService::now());
    EXPECT_TRUE(m.createdAt.isUtc());
    EXPECT_FALSE(m.dateRemboursement || m.validatedAt);
    min.erase("montantRembourse");
    EXPECT_EQ(Avoir::fromJson(min).montantRembourse, 0.0);

    // Each change breaks one thing: a bad date text, a number for a date, a text for an amount, a
    // missing required date, a line without its required keys. The + turns each lambda into a
    // plain function pointer, which gives the list a single element type.
    for (auto change : {+[](Json& k) { k["dateRemboursement"] = "hier"; }, +[](Json& k) { k["validatedAt"] = 3; },
                        +[](Json& k) { k["montantRembourse"] = "50"; }, +[](Json& k) { k.erase("dateAvoir"); },
                        +[](Json& k) { k["lignes"] = Json::array({{{"id", "l"}}}); }}) {
        // A new copy for each change, so that one fault can't hide the next.
        Json k = min;
        change(k);
        EXPECT_THROW(Avoir::fromJson(k), JsonReadError) << k.dump();
    }
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::facturation
