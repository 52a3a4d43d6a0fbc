/*
 * Checks the requisition model by feeding small JSON documents to ExpressionBesoin::fromJson and
 * by building records in place. The reading cases start from one minimal document and add or spoil
 * one thing at a time, so a failure points at that key. The round-trip and copy cases share a
 * record with every field filled, which lets them notice a field lost on the way. The clock is
 * frozen for each test, because the reader falls back to the current time for the missing dates of
 * an older order.
 */
#include "features/expression_besoin/models/expression_besoin.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

// Records and changes are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::expression_besoin {
namespace {

// Holds the clock still during a test, so that DateTime::now() called in an expectation equals the
// one the reader took moments earlier. The instance is global: TearDown must put it back, or later
// tests in the same program would run at the frozen time.
class ExpressionBesoinTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 8, 1, 10))); }
    void TearDown() override { Clock::setInstance(nullptr); }
};

// The smallest object the reader accepts.
Json expressionTestMinimal() {
    // Status, type, lines, orders and receptions are absent on purpose: a test that adds none of
    // them sees the reader's defaults. Removing one of these seven keys would make the documents
    // built from it unreadable.
    return Json{{"id", "EB1"},
                {"numero", "EB-001"},
                {"dateCreation", "2024-07-01T08:00:00.000Z"},
                {"demandeurId", "U1"},
                {"demandeurNom", "Awa"},
                {"createdAt", "2024-07-01T08:00:00.000Z"},
                {"updatedAt", "2024-07-02T08:00:00.000Z"}};
}

// Leaves out the unit, the price and the order number. The missing unit is what lets a later test
// see "pièce" filled in, and the missing order number is what lets the older-order test see lines
// being marked.
Json expressionTestLigne(const std::string& article, double quantite) {
    return Json{{"articleId", article}, {"articleCode", "C-" + article}, {"articleNom", "N"}, {"quantite", quantite}};
}

// The old layout is recognised by an order number together with a supplier id at requisition
// level, with no order list of its own.
TEST_F(ExpressionBesoinTest, OlderSingleOrderBecomesOneOrderAndMarksEveryLine) {
    Json j = expressionTestMinimal();
    j["lignes"] = {expressionTestLigne("A1", 2), expressionTestLigne("A2", 3)};
    j["numeroBonCommande"] = "BC-7";
    j["fournisseurId"] = "F1";
    // The null stands for leaving the key out and is never written to the document; the other pass
    // writes an empty array. Both must lead to the same single order.
    for (const Json& orders : {Json(nullptr), Json::array()}) {
        Json doc = j;
        if (!orders.is_null()) doc["bonCommandes"] = orders;
        ExpressionBesoin e = ExpressionBesoin::fromJson(doc);
        ASSERT_EQ(e.bonCommandes.size(), 1u) << doc.dump();
        const BonCommandeInfo& bc = e.bonCommandes[0];
        EXPECT_EQ(bc.numero, "BC-7");
        EXPECT_EQ(bc.fournisseurId, "F1");
        EXPECT_EQ(bc.fournisseurNom, "");
        EXPECT_FALSE(bc.fournisseurEmail);
        // Neither date was given, so both come from the frozen clock, 2024-08-01 10:00 UTC.
        EXPECT_EQ(bc.dateCommande, DateTime::now());
        EXPECT_EQ(bc.dateReceptionPrevue, DateTime::now());
        ASSERT_EQ(bc.lignes.size(), 2u);
        // The mark has to be on the lines inside the order and on those of the requisition, which
        // are separate copies.
        for (const auto& l : bc.lignes) EXPECT_EQ(l.bonCommandeNumero, "BC-7");
        for (const auto& l : e.lignes) EXPECT_EQ(l.bonCommandeNumero, "BC-7");
        EXPECT_EQ(e.numeroBonCommande, "BC-7");
        EXPECT_EQ(e.fournisseurId, "F1");
    }
    // The order number alone is not enough: without a supplier id no order is made, and the lines
    // stay unmarked, hence still to be ordered.
    j.erase("fournisseurId");
    ExpressionBesoin none = ExpressionBesoin::fromJson(j);
    EXPECT_TRUE(none.bonCommandes.empty());
    EXPECT_FALSE(none.lignes[0].bonCommandeNumero);
}

// Each missing value falls back by itself: the order date given here is kept while the expected
// reception date, not given, becomes the current time. The document has no lines, which does not
// prevent the order from being made.
TEST_F(ExpressionBesoinTest, OlderOrderTakesItsDatesAndSupplierWhenGiven) {
    Json j = expressionTestMinimal();
    j["numeroBonCommande"] = "BC-7";
    j["fournisseurId"] = "F1";
    j["fournisseurNom"] = "Fourni";
    j["dateCommande"] = "2024-07-03T00:00:00.000Z";
    ExpressionBesoin e = ExpressionBesoin::fromJson(j);
    ASSERT_EQ(e.bonCommandes.size(), 1u);
    EXPECT_EQ(e.bonCommandes[0].fournisseurNom, "Fourni");
    EXPECT_EQ(e.bonCommandes[0].dateCommande, DateTime::utc(2024, 7, 3));
    EXPECT_EQ(e.bonCommandes[0].dateReceptionPrevue, DateTime::now());
}

// The two readers differ: "LIVREE" is accepted as a status, whereas "Charges" is not accepted as a
// type and gives articles.
TEST_F(ExpressionBesoinTest, StatusIgnoresLetterCaseTypeDoesNot) {
    struct Case {
        Json statut;
        StatutExpressionBesoin expected;
    };
    // Ignoring case does not extend to accents: "livrée" names no status and gives brouillon, as
    // do an empty text and a JSON null.
    for (const auto& c : {Case{"LIVREE", StatutExpressionBesoin::livree},
                          Case{"enattenteprix", StatutExpressionBesoin::enAttentePrix},
                          Case{"partiellementLivree", StatutExpressionBesoin::partiellementLivree},
                          Case{"livrée", StatutExpressionBesoin::brouillon}, Case{"", StatutExpressionBesoin::brouillon},
                          Case{nullptr, StatutExpressionBesoin::brouillon}}) {
        Json j = expressionTestMinimal();
        j["statut"] = c.statut;
        EXPECT_EQ(ExpressionBesoin::fromJson(j).statut, c.expected) << c.statut.dump();
    }
    Json j = expressionTestMinimal();
    EXPECT_EQ(ExpressionBesoin::fromJson(j).type, TypeExpressionBesoin::articles);
    j["type"] = "Charges";
    EXPECT_EQ(ExpressionBesoin::fromJson(j).type, TypeExpressionBesoin::articles);
    j["type"] = "charges";
    EXPECT_EQ(ExpressionBesoin::fromJson(j).type, TypeExpressionBesoin::charges);
    EXPECT_EQ(enumToString(StatutExpressionBesoin::enAttentePrix), "StatutExpressionBesoin.enAttentePrix");
}

// Dates are read in two ways. An unreadable prochaineLivraisonPrevue is dropped and the rest is
// still read, while the same text in dateCommande makes the whole read fail.
TEST_F(ExpressionBesoinTest, UnitsDatesAndFailures) {
    Json j = expressionTestMinimal();
    // Json::array: a braced list of one Json is that Json itself under clang.
    j["lignes"] = Json::array({expressionTestLigne("A1", 2)});
    j["lignesCharges"] = {{{"id", "C1"}, {"libelle", "Transport"}, {"quantite", 1}}};
    j["prochaineLivraisonPrevue"] = "bientôt";
    ExpressionBesoin e = ExpressionBesoin::fromJson(j);
    // The default unit depends on the kind of line: "pièce" for an article, an empty text for an
    // expense.
    EXPECT_EQ(e.lignes[0].unite, "pièce");
    EXPECT_EQ(e.lignesCharges[0].unite, "");
    EXPECT_FALSE(e.prochaineLivraisonPrevue);

    // Returns a changed copy, so j stays valid and each bad document differs from it by one key.
    // It can set a key but not remove one, which is why missingNumero is built apart.
    auto with = [&](const char* key, Json v) {
        Json d = j;
        d[key] = std::move(v);
        return d;
    };
    Json missingNumero = j;
    missingNumero.erase("numero");
    // Covers a missing key, a null where a date is required, and values of the wrong kind, at the
    // top level and inside lists. The quantity "1" fails because a text is not turned into a
    // number.
    for (const Json& bad : {with("dateCommande", "bientôt"), missingNumero, with("updatedAt", nullptr),
                            with("observation", 3), with("lignes", {{{"articleId", "A"}}}), with("lignes", {5}),
                            with("bonCommandes", "x"), with("receptions", {{{"id", "R"}}}),
                            with("lignesCharges", {{{"id", "C"}, {"libelle", "L"}, {"quantite", "1"}}})})
        EXPECT_THROW(ExpressionBesoin::fromJson(bad), JsonReadError) << bad.dump();
}

// A whole number in the input must not stay an integer: 2 is read into a double and written back
// as a real, also for the values of the articlesRecus map.
TEST_F(ExpressionBesoinTest, NumbersReadAsRealsAndAreWrittenAsReals) {
    Json j = expressionTestMinimal();
    j["lignes"] = {{{"articleId", "A1"}, {"articleCode", "C"}, {"articleNom", "N"}, {"quantite", 2},
                    {"prixUnitaire", 3}}};
    j["receptions"] = {{{"id", "R1"},
                        {"numeroBonReception", "BR-1"},
                        {"dateReception", "2024-07-05T00:00:00.000Z"},
                        {"articlesRecus", {{"A1_", 2}}}}};
    ExpressionBesoin e = ExpressionBesoin::fromJson(j);
    Json out = e.toJson();
    EXPECT_TRUE(out["lignes"][0]["quantite"].is_number_float());
    EXPECT_TRUE(out["lignes"][0]["prixUnitaire"].is_number_float());
    EXPECT_TRUE(out["receptions"][0]["articlesRecus"]["A1_"].is_number_float());
    EXPECT_EQ(e.receptions[0].articlesRecus.at("A1_"), 2.0);
}

// A new field of the model must be given a value here too, otherwise the round trip cannot show
// that it is kept.
ExpressionBesoin expressionTestFull() {
    ExpressionBesoin e{.id = "EB1", .numero = "EB-001", .dateCreation = DateTime::utc(2024, 7, 1),
                       .statut = StatutExpressionBesoin::partiellementLivree, .type = TypeExpressionBesoin::articles};
    e.lignes = {LigneExpressionBesoin{.articleId = "A1", .articleCode = "C1", .articleNom = "Riz", .varianteId = "V1",
                                      .varianteNom = "5 kg", .unite = "sac", .quantite = 10, .prixUnitaire = 3.5,
                                      .bonCommandeNumero = "BC-1"}};
    e.lignesCharges = {LigneCharge{.id = "LC1", .libelle = "Transport", .quantite = 1, .unite = "forfait",
                                   .prixUnitaire = 5000.0}};
    e.demandeurId = "U1";
    e.demandeurNom = "Awa";
    e.observation = "urgent";
    e.dateValidation = DateTime::utc(2024, 7, 2);
    e.dateConfirmation = DateTime::utc(2024, 7, 3);
    // The one date here built with DateTime::local, and with parts below the day, so the round
    // trip also covers a date that is not a UTC midnight.
    e.createdAt = DateTime::local(2024, 7, 1, 8, 0, 0, 1, 2);
    e.updatedAt = DateTime::utc(2024, 7, 4);
    e.fournisseurId = "F1";
    e.fournisseurNom = "Fourni";
    e.fournisseurEmail = "f@x.cm";
    e.dateReceptionPrevue = DateTime::utc(2024, 7, 10);
    e.numeroBonCommande = "BC-1";
    e.dateCommande = DateTime::utc(2024, 7, 5);
    // Copies e.lignes, so the lines must be filled in before this point.
    e.bonCommandes = {BonCommandeInfo{.numero = "BC-1", .fournisseurId = "F1", .fournisseurNom = "Fourni",
                                      .fournisseurEmail = "f@x.cm", .dateCommande = DateTime::utc(2024, 7, 5),
                                      .dateReceptionPrevue = DateTime::utc(2024, 7, 10), .lignes = e.lignes}};
    e.receptions = {ReceptionLivraison{.id = "R1", .numeroBonReception = "BR-1",
                                       .dateReception = DateTime::utc(2024, 7, 8),
                                       .articlesRecus = {{"A1_V1", 4.0}}, .receptionnePar = "mag", .notes = "ok",
                                       .mouvementStockId = "M1", .prochaineLivraisonPrevue = DateTime::utc(2024, 7, 12),
                                       .emplacementId = "L1", .emplacementNom = "Réserve"}};
    e.prochaineLivraisonPrevue = DateTime::utc(2024, 7, 12);
    e.numeroBonReception = "BR-1";
    e.emplacementId = "L1";
    e.emplacementNom = "Réserve";
    return e;
}

// The key counts are needed besides the final comparison: a field that toJson forgets would be
// missing on both sides and still compare equal. Adding a field to the model therefore means
// raising the matching count.
TEST_F(ExpressionBesoinTest, JsonRoundTripKeepsEveryField) {
    ExpressionBesoin e = expressionTestFull();
    Json j = e.toJson();
    EXPECT_EQ(j.size(), 26u);
    EXPECT_EQ(j["statut"], "partiellementLivree");
    EXPECT_EQ(j["lignes"][0].size(), 9u);
    EXPECT_EQ(j["bonCommandes"][0].size(), 7u);
    EXPECT_EQ(j["receptions"][0].size(), 10u);
    EXPECT_EQ(ExpressionBesoin::fromJson(j).toJson(), j);
}

TEST_F(ExpressionBesoinTest, DerivedValues) {
    ExpressionBesoin e{.id = "E", .type = TypeExpressionBesoin::articles};
    e.lignes = {LigneExpressionBesoin{.articleId = "A1", .quantite = 2, .prixUnitaire = 3.5},
                LigneExpressionBesoin{.articleId = "A2", .quantite = 4, .bonCommandeNumero = "BC"}};
    // 2 × 3.5 for A1; A2 has no price and adds nothing, though its 4 still counts in the total
    // quantity of 6.
    EXPECT_DOUBLE_EQ(e.montantTotal(), 7.0);
    EXPECT_DOUBLE_EQ(e.quantiteTotale(), 6.0);
    EXPECT_EQ(e.nombreLignes(), 2);
    EXPECT_TRUE(e.peutEtreValide());
    ASSERT_EQ(e.lignesNonCommandees().size(), 1u);
    EXPECT_EQ(e.lignesNonCommandees()[0].articleId, "A1");
    EXPECT_EQ(ExpressionBesoin::ligneKey(e.lignes[0]), "A1_");
    EXPECT_FALSE(e.aDesBonCommandes());

    // Keeps the two article lines while changing the type, to show that a charges requisition
    // ignores them in its totals and cannot be validated on their account.
    ExpressionBesoin charges = e;
    charges.type = TypeExpressionBesoin::charges;
    EXPECT_FALSE(charges.peutEtreValide());  // article lines only
    EXPECT_EQ(charges.quantiteTotale(), 0.0);
    EXPECT_EQ(charges.nombreLignes(), 0);
    charges.lignesCharges = {LigneCharge{.id = "C", .quantite = 2, .prixUnitaire = 1000.0},
                             LigneCharge{.id = "D", .quantite = 5}};
    EXPECT_TRUE(charges.peutEtreValide());
    EXPECT_EQ(charges.quantiteTotale(), 7.0);
    // 2 × 1000 for the first expense; the second has no price and adds 0.
    EXPECT_EQ(charges.montantTotalCharges(), 2000.0);
    // Lines are present, so it is the status alone that now refuses: a requisition already
    // validated cannot be validated again.
    charges.statut = StatutExpressionBesoin::valide;
    EXPECT_FALSE(charges.peutEtreValide());
}

// Two lines share the key "A1_" on purpose, and the receptions deliver more of it than the first
// line asks for.
TEST_F(ExpressionBesoinTest, ReceivedAndRemainingQuantities) {
    ExpressionBesoin e{.id = "E"};
    e.lignes = {LigneExpressionBesoin{.articleId = "A1", .quantite = 10},
                LigneExpressionBesoin{.articleId = "A1", .quantite = 99},
                LigneExpressionBesoin{.articleId = "A2", .varianteId = "V", .quantite = 3}};
    e.receptions = {ReceptionLivraison{.id = "R1", .articlesRecus = {{"A1_", 4.0}}},
                    ReceptionLivraison{.id = "R2", .articlesRecus = {{"A1_", 8.0}, {"A2_V", 1.0}}}};
    // Summed over both receptions: 4 + 8. A key found in no reception gives 0.
    EXPECT_DOUBLE_EQ(e.getQuantiteRecuePourArticle("A1_"), 12.0);
    EXPECT_DOUBLE_EQ(e.getQuantiteRecuePourArticle("ZZ_"), 0.0);
    // 10 − 12, with the 99 of the second line left out.
    EXPECT_DOUBLE_EQ(e.getQuantiteRestantePourLigneKey("A1_"), -2.0);  // the first line of the key counts
    EXPECT_DOUBLE_EQ(e.getQuantiteRestantePourLigneKey("A2_V"), 2.0);
    EXPECT_DOUBLE_EQ(e.getQuantiteRestantePourLigneKey("ZZ_"), 0.0);
}

TEST_F(ExpressionBesoinTest, CopiesKeepWhatIsNotGiven) {
    ExpressionBesoin e = expressionTestFull();
    DateTime t = DateTime::utc(2024, 9, 1);
    // An explicit nullopt equals leaving the field out, so the supplier stays.
    ExpressionBesoin c = e.copyWith(t, {.fournisseurId = std::nullopt});
    EXPECT_EQ(c.fournisseurId, "F1");
    EXPECT_EQ(c.updatedAt, t);
    // copyWith replaces updatedAt on each call; it is put back so that the comparison shows
    // whether another field moved.
    c.updatedAt = e.updatedAt;
    EXPECT_EQ(c.toJson(), e.toJson());
    // An empty list is a given value, unlike nullopt, so this is how receptions can be emptied.
    ExpressionBesoin d = e.copyWith(t, {.statut = StatutExpressionBesoin::livree, .receptions = std::vector<ReceptionLivraison>{}});
    EXPECT_EQ(d.statut, StatutExpressionBesoin::livree);
    EXPECT_TRUE(d.receptions.empty());
    EXPECT_EQ(d.emplacementId, "L1");

    LigneExpressionBesoin l = e.lignes[0];
    EXPECT_EQ(l.copyWith({.bonCommandeNumero = std::nullopt}).bonCommandeNumero, "BC-1");
    EXPECT_EQ(l.copyWith({.prixUnitaire = 4.0}).prixUnitaire, 4.0);
    LigneCharge lc = e.lignesCharges[0];
    LigneCharge lc2 = lc.copyWith({.quantite = 3.0, .unite = "km"});
    EXPECT_EQ(lc2.quantite, 3.0);
    EXPECT_EQ(lc2.unite, "km");
    EXPECT_EQ(lc2.libelle, "Transport");
    EXPECT_EQ(lc2.prixUnitaire, 5000.0);
}

}  // namespace
}  // namespace tavrin::expression_besoin

#pragma GCC diagnostic pop
