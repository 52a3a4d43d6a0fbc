/*
 * Checks the stored forms of categories, families and shared variants against a temporary store.
 * The tests put converted rows, read them back through the filters and compare the resulting
 * records. They also blank single columns with plain SQL to see what a row without a value for a
 * property reads as. Times come back in local form, so the expected records are adjusted before
 * they are compared.
 */
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/catalogue/variante_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

// Column names in the schema's own order, which is the order that readProperty numbers them in.
// The storage key is not among them.
std::vector<std::string> categorieIsarTestNames(const store::SchemaBase& s) {
    std::vector<std::string> out;
    for (const auto& c : s.columns()) out.push_back(c.name);
    return out;
}

// The values are chosen to show losses: a UTC creation time with a nonzero finest unit,
// visibleAuPos set against the row's default of true, and an updatedByName without an updatedBy.
// The update time is already local and must come back unchanged.
catalogue::Categorie categorieIsarTestSample() {
    return catalogue::Categorie{.id = "c1",
                                .familleId = "f1",
                                .code = "BOI",
                                .nom = "Boissons",
                                .ordre = 2,
                                .icone = "local_bar",
                                .visibleAuPos = false,
                                .createdAt = DateTime::utc(2024, 1, 1, 8, 0, 0, 0, 5),
                                .updatedAt = DateTime::local(2024, 1, 2),
                                .createdBy = "u1",
                                .createdByName = "Alice",
                                .updatedByName = "Bob"};
}

class CategorieIsarTest : public ::testing::Test {
protected:
    // The fixture is constructed anew for each test, so no rows carry over from one test to the
    // next.
    testing::TempStore st{{&CategorieIsar::schema(), &FamilleIsar::schema(), &VarianteIsar::schema()}};
    // Writes NULL straight into one column, past the row type, which could not express a missing
    // value for a plain bool, integer or string. The table bears the schema's name and the key is
    // the row's id.
    void setNull(const char* table, const char* column, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = NULL WHERE id = ?", {key});
        });
    }
};

TEST_F(CategorieIsarTest, PropertiesAreNumberedInNameOrder) {
    // The expected lists are alphabetical although the schemas declare businessId first: the
    // numbering follows the names, not the order of declaration. Adding a property therefore
    // shifts the number of those sorted after it.
    EXPECT_EQ(categorieIsarTestNames(CategorieIsar::schema()),
              (std::vector<std::string>{"actif", "businessId", "code", "couleur", "createdAt", "createdBy",
                                        "createdByName", "deletePending", "description", "familleId", "icone",
                                        "image", "nom", "ordre", "syncPending", "updatedAt", "updatedBy",
                                        "updatedByName", "visibleAuPos"}));
    EXPECT_EQ(categorieIsarTestNames(FamilleIsar::schema()),
              (std::vector<std::string>{"actif", "businessId", "code", "createdAt", "createdBy", "createdByName",
                                        "deletePending", "description", "image", "nom", "ordre", "syncPending",
                                        "updatedAt", "updatedBy", "updatedByName"}));
    EXPECT_EQ(categorieIsarTestNames(VarianteIsar::schema()),
              (std::vector<std::string>{"actif", "businessId", "codeBarre", "createdAt", "createdBy",
                                        "createdByName", "deletePending", "description", "image", "nom",
                                        "syncPending", "updatedAt", "updatedBy", "updatedByName"}));
    // Numbers start at 0, so 19 properties end at 18 and 19 is the first one out of range. The
    // same holds for 15 and 14 below.
    EXPECT_THROW(CategorieIsar::schema().readProperty(CategorieIsar{}, 19), store::StoreError);
    EXPECT_THROW(FamilleIsar::schema().readProperty(FamilleIsar{}, 15), store::StoreError);
    EXPECT_THROW(VarianteIsar::schema().readProperty(VarianteIsar{}, 14), store::StoreError);
}

TEST_F(CategorieIsarTest, RoundTripsClearTheMarksAndReplaceByIdentifier) {
    auto col = st->collection<CategorieIsar>();
    catalogue::Categorie c = categorieIsarTestSample();
    CategorieIsar row = CategorieIsar::fromDomain(c);
    // The marks are set after the conversion, since fromDomain leaves them false.
    row.syncPending = true;
    row.deletePending = true;
    col.put(row);

    CategorieIsar fresh = CategorieIsar::fromDomain(c);
    EXPECT_EQ(fresh.id, store::kAutoIncrement);
    EXPECT_FALSE(fresh.syncPending || fresh.deletePending);
    // The fresh row has no storage key but carries the same businessId, c1, so it replaces the
    // marked row instead of adding a second one. The marks go with the replaced row, which is why
    // a caller that must keep them has to set them again.
    col.put(fresh);
    auto rows = col.query().where(CategorieIsar::businessIdEqualTo("c1")).findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].syncPending || rows[0].deletePending);
    catalogue::Categorie expected = c;
    // Only the creation time was given in UTC. It is read back as the same instant in local form,
    // and the comparison tells the two forms apart.
    expected.createdAt = c.createdAt.toLocal();
    EXPECT_EQ(rows[0].toDomain(), expected);
    // Identifiers match by exact case: C1 does not find c1.
    EXPECT_FALSE(col.query().where(CategorieIsar::businessIdEqualTo("C1")).findFirst());

    auto familles = st->collection<FamilleIsar>();
    catalogue::Famille f{.id = "f1", .code = "F", .nom = "Bar", .description = "Tout le bar",
                         .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::local(2024, 1, 1),
                         .createdBy = "u", .createdByName = "U"};
    FamilleIsar fr = FamilleIsar::fromDomain(f);
    fr.syncPending = true;
    familles.put(fr);
    // The row was marked, yet the record equals the one put in, because the marks have no place in
    // it.
    EXPECT_EQ(familles.query().where(FamilleIsar::syncPendingEqualTo()).findFirst()->toDomain(), f);
    EXPECT_FALSE(familles.query().where(FamilleIsar::deletePendingEqualTo()).findFirst());
}

TEST_F(CategorieIsarTest, RowsStoredBeforeAPropertyExistedReadTheStoreDefaults) {
    auto col = st->collection<CategorieIsar>();
    CategorieIsar row = CategorieIsar::fromDomain(categorieIsarTestSample());
    // The sample has visibleAuPos false and no couleur. Both are given other values first, so that
    // the false and the empty value read later can only come from the NULL columns.
    row.visibleAuPos = true;
    row.couleur = "#FFF";
    col.put(row);
    for (const char* c : {"visibleAuPos", "actif", "ordre", "createdAt", "couleur", "icone", "familleId",
                          "createdByName", "updatedByName"})
        setNull("CategorieIsar", c, row.id);
    // A missing value reads false for a bool, the smallest 64-bit value for an integer, the epoch
    // in local form for a time, empty text for a plain string and none for an optional.
    catalogue::Categorie back = col.get(row.id)->toDomain();
    EXPECT_FALSE(back.visibleAuPos) << "an older row is hidden from the point of sale";
    EXPECT_FALSE(back.actif);
    EXPECT_EQ(back.ordre, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_FALSE(back.couleur || back.icone || back.updatedByName);
    EXPECT_EQ(back.familleId, "");
    EXPECT_EQ(back.createdByName, "");

    CategorieIsar other = CategorieIsar::fromDomain(categorieIsarTestSample());
    other.businessId = "c2";
    // The rank of c1 is NULL by now. Were it treated as 0, c2 with -5 would come first; c1 leads
    // because a missing rank lies below any negative one.
    other.ordre = -5;
    col.put(other);
    EXPECT_EQ(col.query().sortBy("ordre").findAll().front().businessId, "c1") << "a missing rank sorts first";
}

TEST_F(CategorieIsarTest, SharedVariantsRoundTripAndMissingColumns) {
    auto col = st->collection<VarianteIsar>();
    catalogue::Variante v{.id = "V1", .nom = "Rouge", .codeBarre = "42", .createdAt = DateTime::utc(2024, 1, 1),
                          .updatedAt = DateTime::utc(2024, 1, 2), .createdBy = "seed", .createdByName = "Seeder"};
    VarianteIsar row = VarianteIsar::fromDomain(v);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    col.put(row);
    catalogue::Variante back = col.query().where(VarianteIsar::businessIdEqualTo("V1")).findFirst()->toDomain();
    EXPECT_EQ(back.toJson()["updatedAt"], DateTime::utc(2024, 1, 2).toLocal().toIso8601String())
        << "read back in local time, no zone";
    // Only the form changed from UTC to local; the instant is the same to the microsecond.
    EXPECT_EQ(back.updatedAt.microsecondsSinceEpoch(), v.updatedAt.microsecondsSinceEpoch());
    EXPECT_EQ(back.codeBarre, "42");
    EXPECT_EQ(back.createdByName, "Seeder");

    col.put(VarianteIsar::fromDomain(catalogue::Variante{.id = "V1", .nom = "Bleu"}));
    ASSERT_EQ(col.query().count(), 1);
    // The key comes from the first put, which wrote it into row. It still reaches the Bleu row, so
    // the replacement kept the storage key of the row it replaced; otherwise nom would still read
    // Bleu below.
    for (const char* c : {"nom", "actif", "createdAt", "codeBarre"}) setNull("VarianteIsar", c, row.id);
    VarianteIsar stored = *col.query().findFirst();
    EXPECT_EQ(stored.nom, "");
    EXPECT_FALSE(stored.actif);
    EXPECT_EQ(stored.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_FALSE(stored.codeBarre);
}

}  // namespace
}  // namespace tavrin
