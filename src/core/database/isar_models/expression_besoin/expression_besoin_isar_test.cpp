#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "platform/clock.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using namespace expression_besoin;

LigneExpressionBesoin expressionIsarLigne(const std::string& article, double quantite) {
    return LigneExpressionBesoin{.articleId = article, .articleCode = "C-" + article, .articleNom = "N",
                                 .unite = "pièce", .quantite = quantite};
}

// Every field set, dates local (as rows give them back).
ExpressionBesoin expressionIsarFull() {
    // d(5) is 5 July 2024 at 9:30 local time plus a small non-zero last part, so the round trip
    // compares more than whole minutes.
    auto d = [](int day) { return DateTime::local(2024, 7, day, 9, 30, 0, 0, 11); };
    // The type is charges although article lines are filled in as well: both line lists must
    // survive whichever type is set.
    ExpressionBesoin e{.id = "EB1", .numero = "EB-001", .dateCreation = d(1),
                       .statut = StatutExpressionBesoin::partiellementLivree, .type = TypeExpressionBesoin::charges};
    e.lignes = {expressionIsarLigne("A1", 10)};
    e.lignes[0].varianteId = "V1";
    e.lignes[0].prixUnitaire = 3.5;
    // Matches the number of the order built below, so line and order agree as they would after an
    // order is placed.
    e.lignes[0].bonCommandeNumero = "BC-1";
    e.lignesCharges = {LigneCharge{.id = "LC1", .libelle = "Transport", .quantite = 1, .unite = "forfait",
                                   .prixUnitaire = 5000.0}};
    e.demandeurId = "U1";
    e.demandeurNom = "Awa";
    e.observation = "urgent";
    e.dateValidation = d(2);
    e.dateConfirmation = d(3);
    e.createdAt = d(1);
    e.updatedAt = d(4);
    e.fournisseurId = "F1";
    e.fournisseurNom = "Fourni";
    e.fournisseurEmail = "f@x.cm";
    e.dateReceptionPrevue = d(10);
    e.numeroBonCommande = "BC-1";
    e.dateCommande = d(5);
    // Copies the lines as they stand at this point, so it has to come after their variant, price
    // and order number are set.
    e.bonCommandes = {BonCommandeInfo{.numero = "BC-1", .fournisseurId = "F1", .fournisseurNom = "Fourni",
                                      .dateCommande = d(5), .dateReceptionPrevue = d(10), .lignes = e.lignes}};
    // The key "A1_V1" joins the article and variant ids of the first line. Receiving 4 of the 10
    // requested fits the partly delivered status.
    e.receptions = {ReceptionLivraison{.id = "R1", .numeroBonReception = "BR-1", .dateReception = d(8),
                                       .articlesRecus = {{"A1_V1", 4.0}}, .emplacementId = "L1"}};
    e.prochaineLivraisonPrevue = d(12);
    e.numeroBonReception = "BR-1";
    e.emplacementId = "L1";
    e.emplacementNom = "Réserve";
    return e;
}

// GoogleTest builds a new fixture for each case, so every case starts with an empty store and
// numbers such as "EB-001" can be used again.
class ExpressionBesoinIsarTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 8, 1, 10))); }
    // The clock instance is shared by the whole process, so the manual one must not stay in place
    // for later tests.
    void TearDown() override { Clock::setInstance(nullptr); }

    store::Collection<ExpressionBesoinIsar> col() { return st->collection<ExpressionBesoinIsar>(); }
    ExpressionBesoinIsar put(const ExpressionBesoin& e) {
        // Kept in a variable because storing fills in its generated key; callers pass the returned
        // row.id to reread and setColumn.
        ExpressionBesoinIsar row = ExpressionBesoinIsar::fromDomain(e);
        col().put(row);
        return row;
    }
    // Dereferences the result without checking it, so the key must belong to a stored row.
    ExpressionBesoinIsar reread(std::int64_t key) { return *col().get(key); }
    // Leaving out the value clears the column, which is how the cases below imitate a row written
    // before that column existed.
    void setColumn(const std::string& column, std::int64_t key, SqlValue v = {}) {
        testing::stockIsarSetColumn(*st, "ExpressionBesoinIsar", column, key, std::move(v));
    }
    testing::TempStore st{{&ExpressionBesoinIsar::schema()}};
};

// Property ids follow the alphabetical order of the names, not the order of declaration, so a new
// column shifts the ids of those sorted after it. The store key id is not among the 23 names.
TEST_F(ExpressionBesoinIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(
        ExpressionBesoinIsar{},
        {"bonCommandesJson", "businessId", "createdAt", "dateCommande", "dateCreation", "dateReceptionPrevue",
         "dateValidation", "demandeurId", "demandeurNom", "emplacementId", "emplacementNom", "fournisseurEmail",
         "fournisseurId", "fournisseurNom", "lignesJson", "numero", "numeroBonCommande", "numeroBonReception",
         "observation", "prochaineLivraisonPrevue", "receptionsJson", "statut", "updatedAt"});
}

TEST_F(ExpressionBesoinIsarTest, VersionTwoRoundTripKeepsEverythingWithTheReceivingLocation) {
    ExpressionBesoin e = expressionIsarFull();
    ExpressionBesoinIsar row = put(e);
    // The 26 characters end with the opening quote of the third key, which pins the version first
    // and the type second.
    EXPECT_EQ(row.lignesJson.substr(0, 26), "{\"_v\":2,\"type\":\"charges\",\"");
    Json stored = json::parseText(row.lignesJson);
    std::vector<std::string> keys;
    // Keys are collected in the order they were written, so the comparison below fails on a
    // changed order as well as on a missing key.
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"_v", "type", "lignes", "lignesCharges", "dateConfirmation"}));
    // Proves the compact form only as long as the sample's line texts contain no space themselves;
    // a label of two words would make this fail.
    EXPECT_EQ(row.lignesJson.find(' '), std::string::npos);

    ExpressionBesoin back = reread(row.id).toDomain();
    // Comparing through JSON covers the fields toJson writes. The receiving location is checked by
    // itself as well, so it does not depend on being part of that output.
    EXPECT_EQ(back.toJson(), e.toJson());
    EXPECT_EQ(back.emplacementId, "L1");
    EXPECT_EQ(back.emplacementNom, "Réserve");
}

TEST_F(ExpressionBesoinIsarTest, NoOrdersNoReceptionsAndRowsWithoutTheLocationColumns) {
    ExpressionBesoin e{.id = "EB2", .numero = "EB-002", .lignes = {expressionIsarLigne("A1", 1)},
                       .emplacementId = "L1", .emplacementNom = "Réserve"};
    ExpressionBesoinIsar row = put(e);
    EXPECT_FALSE(row.bonCommandesJson);
    EXPECT_FALSE(row.receptionsJson);
    // The requisition was stored with a location, so its absence after reading can come only from
    // the two cleared columns.
    setColumn("emplacementId", row.id);
    setColumn("emplacementNom", row.id);
    ExpressionBesoin back = reread(row.id).toDomain();
    EXPECT_TRUE(back.bonCommandes.empty() && back.receptions.empty());
    EXPECT_FALSE(back.emplacementId || back.emplacementNom);
    EXPECT_EQ(back.lignes.size(), 1u);
}

TEST_F(ExpressionBesoinIsarTest, OlderFormsOfTheLines) {
    // Starts as charges on purpose: the type has no column of its own, so replacing lignesJson
    // with a plain array loses it and the row must read as articles.
    ExpressionBesoinIsar row = put(ExpressionBesoin{.id = "EB3", .numero = "EB-003",
                                                    .type = TypeExpressionBesoin::charges});
    Json plain = Json::array({expressionIsarLigne("A1", 2).toJson(), expressionIsarLigne("A2", 3).toJson()});
    setColumn("lignesJson", row.id, json::dumpCompact(plain));
    ExpressionBesoin back = reread(row.id).toDomain();
    EXPECT_EQ(back.type, TypeExpressionBesoin::articles);
    ASSERT_EQ(back.lignes.size(), 2u);
    EXPECT_EQ(back.lignes[1].articleId, "A2");
    EXPECT_TRUE(back.lignesCharges.empty());
    EXPECT_FALSE(back.dateConfirmation);

    // Version two with both line lists missing and a date that does not parse: the lists read
    // empty and the date is dropped, without an exception.
    setColumn("lignesJson", row.id, std::string("{\"_v\":2,\"type\":\"charges\",\"dateConfirmation\":\"abc\"}"));
    back = reread(row.id).toDomain();
    EXPECT_EQ(back.type, TypeExpressionBesoin::charges);
    EXPECT_TRUE(back.lignes.empty() && back.lignesCharges.empty());
    EXPECT_FALSE(back.dateConfirmation);

    // In turn: an object of version 1, an object without a version, an empty text, a bare number,
    // and an array whose line lacks required fields. The last is accepted as the older array form
    // and then fails on its element.
    for (const char* bad : {"{\"_v\":1,\"lignes\":[]}", "{\"lignes\":[]}", "", "42", "[{\"articleId\":\"A\"}]"}) {
        setColumn("lignesJson", row.id, std::string(bad));
        EXPECT_THROW(reread(row.id).toDomain(), JsonReadError) << bad;
    }
}

TEST_F(ExpressionBesoinIsarTest, OlderSingleOrderFromARow) {
    ExpressionBesoin e{.id = "EB4", .numero = "EB-004",
                       .lignes = {expressionIsarLigne("A1", 2), expressionIsarLigne("A2", 5)}};
    // An order number and a supplier id with an empty order list make up the older form of a
    // single order.
    e.numeroBonCommande = "BC-9";
    e.fournisseurId = "F1";
    ExpressionBesoinIsar row = put(e);
    // fromDomain does not turn the supplier fields into an order; that happens on reading.
    ASSERT_FALSE(row.bonCommandesJson);
    ExpressionBesoin back = reread(row.id).toDomain();
    ASSERT_EQ(back.bonCommandes.size(), 1u);
    const BonCommandeInfo& bc = back.bonCommandes[0];
    EXPECT_EQ(bc.numero, "BC-9");
    // The supplier name was not stored, and the order takes an empty one instead of failing.
    EXPECT_EQ(bc.fournisseurNom, "");
    // Neither date was stored, so both fall back to the current time, which the fixture holds at a
    // fixed instant.
    EXPECT_EQ(bc.dateCommande, DateTime::now());
    EXPECT_EQ(bc.dateReceptionPrevue, DateTime::now());
    // The rebuilt order takes over both lines of the requisition. Its copies keep the empty order
    // number, while the requisition's own lines are marked with "BC-9".
    ASSERT_EQ(bc.lignes.size(), 2u);
    for (const auto& l : bc.lignes) EXPECT_FALSE(l.bonCommandeNumero);  // as stored
    for (const auto& l : back.lignes) EXPECT_EQ(l.bonCommandeNumero, "BC-9");

    setColumn("bonCommandesJson", row.id, std::string(""));  // empty counts as absent
    EXPECT_EQ(reread(row.id).toDomain().bonCommandes.size(), 1u);

    // The order number "BC-9" is still in the row, but without a supplier id no order is built,
    // and the lines stay unmarked too.
    setColumn("fournisseurId", row.id);
    back = reread(row.id).toDomain();
    EXPECT_TRUE(back.bonCommandes.empty());
    EXPECT_FALSE(back.lignes[0].bonCommandeNumero);
}

TEST_F(ExpressionBesoinIsarTest, BadOrdersOrReceptionsFail) {
    ExpressionBesoinIsar row = put(ExpressionBesoin{.id = "EB5", .numero = "EB-005"});
    // An empty text is an error for receptions, whereas for orders it counts as absent.
    setColumn("receptionsJson", row.id, std::string(""));
    EXPECT_THROW(reread(row.id).toDomain(), JsonReadError);
    // Cleared first, so that the exceptions expected below can come only from the orders column.
    setColumn("receptionsJson", row.id);
    setColumn("bonCommandesJson", row.id, std::string("{}"));
    EXPECT_THROW(reread(row.id).toDomain(), JsonReadError);
    // A proper array this time, so the failure comes from the element, which has a number but
    // lacks other required fields.
    setColumn("bonCommandesJson", row.id, std::string("[{\"numero\":\"BC\"}]"));
    EXPECT_THROW(reread(row.id).toDomain(), JsonReadError);
}

TEST_F(ExpressionBesoinIsarTest, StoredStatusIsReadByExactName) {
    ExpressionBesoinIsar row = put(ExpressionBesoin{.id = "EB6", .numero = "EB-006",
                                                    .statut = StatutExpressionBesoin::livree});
    EXPECT_EQ(reread(row.id).toDomain().statut, StatutExpressionBesoin::livree);
    // Differs from the valid name in case alone, which is enough to fall back to the draft status;
    // no exception is raised.
    setColumn("statut", row.id, std::string("LIVREE"));
    EXPECT_EQ(reread(row.id).toDomain().statut, StatutExpressionBesoin::brouillon);
    // A valid name other than the fallback shows that the column is really read.
    setColumn("statut", row.id, std::string("enAttentePrix"));
    EXPECT_EQ(reread(row.id).toDomain().statut, StatutExpressionBesoin::enAttentePrix);
}

TEST_F(ExpressionBesoinIsarTest, DuplicateNumberIsRefusedAndTheFirstStays) {
    put(ExpressionBesoin{.id = "EB1", .numero = "EB-001", .demandeurNom = "premier"});
    // The business ids differ and the number is the same, so this is a conflict between two
    // requisitions and not an update. The refused write must leave the first row as it was.
    EXPECT_THROW(put(ExpressionBesoin{.id = "EB2", .numero = "EB-001", .demandeurNom = "second"}),
                 store::UniqueViolationError);
    ASSERT_EQ(col().count(), 1);
    EXPECT_EQ(col().findAll()[0].businessId, "EB1");
    EXPECT_EQ(col().findAll()[0].demandeurNom, "premier");

    // The same requisition written again under its number replaces itself.
    put(ExpressionBesoin{.id = "EB1", .numero = "EB-001", .demandeurNom = "modifié"});
    // Here the business id equals the stored one, which is what separates a replacement from the
    // refused case above.
    ASSERT_EQ(col().count(), 1);
    EXPECT_EQ(col().findAll()[0].demandeurNom, "modifié");
}

TEST_F(ExpressionBesoinIsarTest, LookupIsCaseSensitiveAndListingIsNewestFirst) {
    // Dates go in as January, March, February, so neither insertion order nor its reverse would
    // give the expected EB2, EB3, EB1.
    put(ExpressionBesoin{.id = "EB1", .numero = "1", .dateCreation = DateTime::local(2024, 1, 1)});
    put(ExpressionBesoin{.id = "EB2", .numero = "2", .dateCreation = DateTime::local(2024, 3, 1)});
    put(ExpressionBesoin{.id = "EB3", .numero = "3", .dateCreation = DateTime::local(2024, 2, 1)});
    EXPECT_EQ(col().query().where(ExpressionBesoinIsar::businessIdEqualTo("eb1")).count(), 0);
    EXPECT_EQ(col().query().where(ExpressionBesoinIsar::businessIdEqualTo("EB1")).count(), 1);
    auto all = col().query().sortBy(ExpressionBesoinIsar::sortByDateCreationDesc()).findAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].businessId, "EB2");
    EXPECT_EQ(all[1].businessId, "EB3");
    EXPECT_EQ(all[2].businessId, "EB1");
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
