/*
 * Exercises stored treasury operations in a temporary store: property ids, round trip, reading
 * fallbacks, unique numbers, account and period queries, and the text search. One builder supplies
 * operations that differ in id, number and date, and the tests change other fields where they
 * matter. Rows enter through fromDomain and put. Column values that path would not produce are
 * then written over them with SQL.
 */
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

using facturation::ModeReglement;
using tresorerie::CategorieOperation;
using tresorerie::OperationTresorerie;
using tresorerie::StatutOperation;
using tresorerie::TypeOperation;

// Type, status and category differ from the schema's fallbacks, so a lost column cannot pass
// unnoticed. tiersNom is empty rather than absent, and must come back that way. The last argument
// of dateRapprochement checks that the finest part of a date survives.
OperationTresorerie operationTresorerieIsarTestOp(std::string id, std::string numero, DateTime date) {
    return OperationTresorerie{
        .id = std::move(id), .numero = std::move(numero), .type = TypeOperation::sortie,
        .categorie = CategorieOperation::salaires, .compteId = "cpt_1", .compteNom = "Caisse",
        .dateOperation = date, .montant = 1500, .libelle = "Salaires", .reference = "REF",
        .modeReglement = ModeReglement::virement, .tiersNom = "", .statut = StatutOperation::validee,
        .estRapprochee = true, .dateRapprochement = DateTime::local(2025, 5, 2, 0, 0, 0, 0, 9),
        .createdBy = "u1", .createdByName = "Alice", .createdAt = DateTime::local(2025, 5, 1),
        .updatedAt = DateTime::local(2025, 5, 2)};
}

class OperationTresorerieIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&OperationTresorerieIsar::schema()}};
    store::Collection<OperationTresorerieIsar> col() { return st->collection<OperationTresorerieIsar>(); }
    // Writes past the row type to reach nulls and unknown names. The column name becomes part of
    // the statement, so it has to be a schema column; value and key are bound.
    void setColumn(std::int64_t key, const char* column, SqlValue v) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"OperationTresorerieIsar\" SET \"") + column + "\" = ? WHERE id = ?",
                      {std::move(v), key});
        });
    }
};

TEST_F(OperationTresorerieIsarTest, PropertiesInNameOrder) {
    const auto& s = OperationTresorerieIsar::schema();
    ASSERT_EQ(s.columns().size(), 25u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("dateOperation"), 8);
    EXPECT_EQ(s.propertyId("modeReglement"), 13);
    EXPECT_EQ(s.propertyId("numero"), 16);
    EXPECT_EQ(s.propertyId("type"), 23);
    EXPECT_EQ(s.propertyId("updatedAt"), 24);
    // The signed amount has no column. An unknown name gives -1, whereas an unknown id makes
    // readProperty throw, as 25 does below.
    EXPECT_EQ(s.propertyId("montantSigne"), -1);
    auto row = OperationTresorerieIsar::fromDomain(operationTresorerieIsarTestOp("op", "n", DateTime::local(2025, 1, 1)));
    EXPECT_EQ(std::get<std::string>(s.readProperty(row, 13)), "virement");
    EXPECT_THROW(s.readProperty(row, 25), store::StoreError);
}

TEST_F(OperationTresorerieIsarTest, RoundTripFallbacksAndModeText) {
    auto op = operationTresorerieIsarTestOp("op_1", "OPT-2025-00001", DateTime::local(2025, 5, 1, 10));
    auto key = col().put(OperationTresorerieIsar::fromDomain(op));
    EXPECT_EQ(col().get(key)->toDomain(), op);

    // The row held salaires, virement, validee and sortie, so each fallback checked below differs
    // from the value it replaces.
    setColumn(key, "categorie", std::string("loyer"));
    setColumn(key, "modeReglement", std::string("bitcoin"));
    setColumn(key, "statut", SqlValue{});
    setColumn(key, "type", SqlValue{});
    setColumn(key, "reference", SqlValue{});
    auto back = col().get(key)->toDomain();
    EXPECT_EQ(back.categorie, CategorieOperation::reglementClient);  // unlike the JSON reader
    EXPECT_EQ(back.modeReglement, ModeReglement::especes);
    EXPECT_EQ(back.statut, StatutOperation::brouillon);
    EXPECT_EQ(back.type, TypeOperation::entree);
    EXPECT_FALSE(back.reference);
    // Null means no mode at all, unlike an unknown text, which reads as especes.
    setColumn(key, "modeReglement", SqlValue{});
    EXPECT_FALSE(col().get(key)->toDomain().modeReglement);
}

TEST_F(OperationTresorerieIsarTest, NumeroRefusesAndQueriesByAccountAndPeriod) {
    col().put(OperationTresorerieIsar::fromDomain(operationTresorerieIsarTestOp("op_1", "N1", DateTime::local(2025, 5, 1))));
    col().put(OperationTresorerieIsar::fromDomain(operationTresorerieIsarTestOp("op_2", "N2", DateTime::local(2025, 5, 3))));
    auto other = operationTresorerieIsarTestOp("op_3", "N3", DateTime::local(2025, 5, 2));
    other.compteId = "cpt_2";
    col().put(OperationTresorerieIsar::fromDomain(other));
    // Fourth put, but businessId "op_1" exists already: its row is replaced, number N1 included,
    // and the count stays at 3.
    col().put(OperationTresorerieIsar::fromDomain(operationTresorerieIsarTestOp("op_1", "N1", DateTime::local(2025, 5, 4))));
    EXPECT_EQ(col().count(), 3);
    // "op_9" is a new businessId, so nothing is replaced and N2, held by op_2, is refused.
    EXPECT_THROW(col().put(OperationTresorerieIsar::fromDomain(
                     operationTresorerieIsarTestOp("op_9", "N2", DateTime::local(2025, 5, 1)))),
                 store::UniqueViolationError);
    EXPECT_EQ(col().count(), 3);

    auto ofAccount = col().query()
                         .where(OperationTresorerieIsar::compteIdEqualTo("cpt_1"))
                         .sortBy(OperationTresorerieIsar::sortByDateOperationDesc())
                         .findAll();
    ASSERT_EQ(ofAccount.size(), 2u);
    EXPECT_EQ(ofAccount[0].businessId, "op_1");  // moved to 4 May by the replacing put
    // Account ids are compared by exact case.
    EXPECT_EQ(col().query().where(OperationTresorerieIsar::compteIdEqualTo("CPT_1")).count(), 0);

    // The period runs from noon on 1 May, given in UTC, to midnight on 3 May, given in local time.
    // op_2 lies exactly on the upper bound and is kept, op_3 on 2 May is inside, and op_1, now on
    // 4 May, is out. No account is asked for, so op_3 counts although it belongs to cpt_2.
    auto period = col().query()
                      .where(OperationTresorerieIsar::dateOperationBetween(DateTime::local(2025, 5, 1, 12).toUtc(),
                                                                           DateTime::local(2025, 5, 3)))
                      .sortBy(OperationTresorerieIsar::sortByDateOperationDesc())
                      .findAll();
    std::vector<std::string> ids;
    for (const auto& r : period) ids.push_back(r.businessId);
    // Both bounds included; bounds compare as instants.
    EXPECT_EQ(ids.back(), "op_3");
    // Newest first puts op_2 at the front and op_3 at the back.
    EXPECT_EQ(ids.front(), "op_2");
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// The list's search reads the folded texts kept with each row, never across
// two of its fields, and finds rows written before they were kept by their fields.
TEST_F(OperationTresorerieIsarTest, SearchFindsEachFieldInAnyCaseAndOlderRowsByTheirFields) {
    // The id also builds the number, "OPT-a" for "a", which keeps the numbers unique and gives the
    // search a text common to all rows.
    const auto op = [](std::string id, std::string libelle, std::optional<std::string> tiers,
                       std::optional<std::string> reference) {
        auto o = operationTresorerieIsarTestOp(id, "OPT-" + id, DateTime::local(2025, 5, 1));
        o.libelle = std::move(libelle);
        o.tiersNom = std::move(tiers);
        o.reference = std::move(reference);
        return OperationTresorerieIsar::fromDomain(o);
    };
    col().put(op("a", "Vente ÉCOLE", std::nullopt, std::nullopt));
    col().put(op("b", "Loyer", "Élodie", "CHQ-12"));
    const auto old = col().put(op("c", "Achat", "Straße", std::nullopt));
    // Sets the kept text to null, as on an older row. "c" can then be found only through the
    // branch that looks in the fields.
    setColumn(old, "searchText", std::monostate{});
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // The cases reach the label, third party, reference, number and account name in turn. "STRAẞE"
    // with the capital letter must fold to the same text as "Straße". The kept text of "b" begins
    // with "loyer" and a separator, so a plain search for "loyer\x1f" would hit it; none is
    // expected, because such a text is looked up field by field and no field holds it.
    for (const Case& c : std::vector<Case>{{"école", {"a"}},
                                           {"ÉLODIE", {"b"}},
                                           {"chq-1", {"b"}},
                                           {"opt-", {"a", "b", "c"}},
                                           {"caisse", {"a", "b", "c"}},
                                           {"STRAẞE", {"c"}},
                                           {"straße", {"c"}},
                                           {"loyer\x1f", {}},
                                           {"zzz", {}}}) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> ids;
        for (const auto& r : col().query().where(OperationTresorerieIsar::searchContains(c.text)).findAll())
            ids.push_back(r.businessId);
        // No sort is requested, so the expected lists follow the order of the puts: a, b, c.
        EXPECT_EQ(ids, c.expected);
    }
}

}  // namespace
}  // namespace tavrin
