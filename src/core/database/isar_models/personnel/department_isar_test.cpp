/*
 * Checks the department and post rows against a temporary store: column order, indexes, round
 * trips, replacement by identifier and what missing values read as. The fixture installs a manual
 * clock set to 1 June 2024, 10:00 UTC, so the stamps that the conversions take from the device
 * clock can be compared exactly. NULLs are written with raw SQL, since the required members of a
 * row cannot hold them.
 */
#include "core/database/isar_models/personnel/department_isar.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/database/isar_models/personnel/poste_isar.h"
#include "platform/clock.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using personnel::Department;
using personnel::Poste;

// Lists the column names in schema order. It takes the base class so that one helper serves both
// schemas, and comparing whole vectors catches a missing, extra or misplaced column at once.
std::vector<std::string> departmentIsarColumnNames(const store::SchemaBase& s) {
    std::vector<std::string> names;
    for (const auto& c : s.columns()) names.push_back(c.name);
    return names;
}

class DepartmentIsarTest : public ::testing::Test {
protected:
    // The clock instance is global to the process, so TearDown clears it; otherwise this fixture's
    // fixed time would stay installed for the tests that run after it.
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 10));
    testing::TempStore st{{&DepartmentIsar::schema(), &PosteIsar::schema()}};
};

TEST_F(DepartmentIsarTest, PropertiesInNameOrderWithTheirIndexes) {
    EXPECT_EQ(departmentIsarColumnNames(DepartmentIsar::schema()),
              (std::vector<std::string>{"businessId", "couleurValue", "createdAt", "deletePending",
                                        "departementParentId", "description", "nom", "responsableId", "statut",
                                        "syncPending", "updatedAt"}));
    EXPECT_EQ(departmentIsarColumnNames(PosteIsar::schema()),
              (std::vector<std::string>{"businessId", "createdAt", "deletePending", "departementId", "description",
                                        "statut", "superieurPosteId", "syncPending", "titre", "updatedAt"}));
    const auto& d = DepartmentIsar::schema();
    EXPECT_TRUE(d.column("businessId").index.replace);
    // The name indexes of both collections ignore case, so entries differing only in capitals are
    // treated alike by them.
    EXPECT_FALSE(d.column("nom").index.caseSensitive);
    EXPECT_EQ(d.column("statut").index.type, store::Index::Type::hash);
    EXPECT_FALSE(d.column("couleurValue").index.exists());
    const auto& p = PosteIsar::schema();
    EXPECT_EQ(p.column("departementId").index.type, store::Index::Type::value);
    EXPECT_FALSE(p.column("titre").index.caseSensitive);
    // Ids start at 0, so the first invalid one equals the column count: 11 for departments and 10
    // for posts.
    EXPECT_THROW(d.readProperty(DepartmentIsar{}, 11), store::StoreError);
    EXPECT_THROW(p.readProperty(PosteIsar{}, 10), store::StoreError);
}

TEST_F(DepartmentIsarTest, DepartmentRoundTripAndCreationDate) {
    auto rows = st->collection<DepartmentIsar>();
    Department d{.id = 3, .nom = "Ventes", .description = "Magasin", .responsableId = 7, .departementParentId = 1,
                 .couleur = 0xFF2196F3, .statut = "inactif", .dateCreation = DateTime::utc(2023, 1, 5, 9)};
    DepartmentIsar row = DepartmentIsar::fromDomain(d);
    // 0xFF2196F3 is 4280391411, above the signed 32-bit maximum of 2147483647, and must not turn
    // negative in the 64-bit column.
    EXPECT_EQ(row.couleurValue, 4280391411);
    // Holds exactly because the manual clock does not advance between the conversion and this
    // call.
    EXPECT_EQ(row.updatedAt, DateTime::now());
    EXPECT_FALSE(row.syncPending || row.deletePending);
    rows.put(row);
    Department back = rows.query().where(DepartmentIsar::businessIdEqualTo(3)).findFirst()->toDomain();
    Department expected = d;
    // The creation date was given in UTC and is read back as local time; nothing else in the
    // record changes on the way.
    expected.dateCreation = d.dateCreation->toLocal();
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.toJson()["dateCreation"], expected.dateCreation->toIso8601String());

    // With no dateCreation the conversion fills in the current time, so the record that comes back
    // has a date which the one stored did not have.
    Department sansDate{.id = 4, .nom = "RH"};
    rows.put(DepartmentIsar::fromDomain(sansDate));
    EXPECT_EQ(rows.query().where(DepartmentIsar::businessIdEqualTo(4)).findFirst()->toDomain().dateCreation,
              DateTime::utc(2024, 6, 1, 10).toLocal())
        << "the time of the conversion";
    // No row has identifier 5, and findFirst then gives an empty result instead of throwing.
    EXPECT_FALSE(rows.query().where(DepartmentIsar::businessIdEqualTo(5)).findFirst());
}

TEST_F(DepartmentIsarTest, SameIdentifierLeavesOneRowTheSecond) {
    auto rows = st->collection<DepartmentIsar>();
    rows.put(DepartmentIsar::fromDomain({.id = 1, .nom = "A"}));
    // The unique index on businessId makes this put replace the row named "A", so no separate
    // lookup or delete is needed before storing a newer copy.
    rows.put(DepartmentIsar::fromDomain({.id = 1, .nom = "B"}));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.findAll().front().nom, "B");
    auto postes = st->collection<PosteIsar>();
    postes.put(PosteIsar::fromDomain({.id = 1, .titre = "A", .departementId = 1}));
    postes.put(PosteIsar::fromDomain({.id = 1, .titre = "B", .departementId = 1}));
    ASSERT_EQ(postes.count(), 1);
    EXPECT_EQ(postes.findAll().front().titre, "B");
}

TEST_F(DepartmentIsarTest, MissingValuesAndPendingFilters) {
    auto rows = st->collection<DepartmentIsar>();
    DepartmentIsar row = DepartmentIsar::fromDomain({.id = 2, .nom = "X", .responsableId = 4});
    // fromDomain leaves both flags false, so this one is set by hand to give the filter at the end
    // a row to match.
    row.syncPending = true;
    const std::int64_t key = rows.put(row);
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "DepartmentIsar" SET "businessId" = NULL, "responsableId" = NULL, "statut" = NULL,
                     "createdAt" = NULL WHERE id = ?)",
                  {key});
    });
    DepartmentIsar back = *rows.get(key);
    // A NULL in a required integer column reads as the smallest 64-bit value, not as 0, whereas
    // the optional responsableId is simply empty.
    EXPECT_EQ(back.businessId, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(back.responsableId);
    EXPECT_EQ(back.statut, "");
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(back.toDomain().id, std::numeric_limits<std::int64_t>::min());
    // The raw update left the flag columns alone, so the row still counts as waiting for
    // synchronisation and not for deletion.
    EXPECT_EQ(rows.query().where(DepartmentIsar::syncPendingEqualTo(true)).count(), 1);
    EXPECT_EQ(rows.query().where(DepartmentIsar::deletePendingEqualTo(true)).count(), 0);
}

TEST_F(DepartmentIsarTest, PosteRoundTrip) {
    auto rows = st->collection<PosteIsar>();
    // The date is local already, so the record can be compared without conversion; its last
    // arguments also check that fractions of a second survive storage.
    Poste p{.id = 5, .titre = "Caissier", .departementId = 2, .superieurPosteId = 1, .statut = "actif",
            .dateCreation = DateTime::local(2024, 2, 3, 4, 5, 6, 7, 8)};
    PosteIsar row = PosteIsar::fromDomain(p);
    EXPECT_EQ(row.updatedAt, DateTime::now());
    rows.put(row);
    EXPECT_EQ(rows.query().where(PosteIsar::businessIdEqualTo(5)).findFirst()->toDomain(), p);
    Poste sansDate{.id = 6, .titre = "T", .departementId = 2};
    EXPECT_EQ(PosteIsar::fromDomain(sansDate).createdAt, DateTime::now());
    // The required departementId of 2 is put first and then set to NULL, to show that posts follow
    // the same rule for missing integers as departments.
    const std::int64_t key = rows.put(PosteIsar::fromDomain(sansDate));
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "PosteIsar" SET "departementId" = NULL WHERE id = ?)", {key});
    });
    EXPECT_EQ(rows.get(key)->departementId, std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tavrin
