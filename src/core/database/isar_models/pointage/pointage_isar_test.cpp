/*
 * Checks the time-clock row against a temporary store: property ids and indexes, a round trip with
 * sorting and replacement, and the defaults read from NULL columns. Records go in through
 * fromDomain and put, and come back through a query or get.
 */
#include "core/database/isar_models/pointage/pointage_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

using pointage::Pointage;

class PointageIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&PointageIsar::schema()}};
};

TEST_F(PointageIsarTest, PropertyIdsInNameOrder) {
    const auto& s = PointageIsar::schema();
    const std::vector<std::string> names = {"businessId",       "date",         "estAbsent",       "estModifie",
                                            "heureArrivee",     "heureDepart",  "heureRetourPause",
                                            "heureSortiePause", "motifAbsence", "note",            "pauseMinutes",
                                            "personnelId"};
    ASSERT_EQ(s.columns().size(), names.size());
    // Each name's position must equal its property id, so a column inserted in the middle shifts
    // the ids behind it.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i));
    for (const char* c : {"personnelId", "date", "estAbsent"})
        EXPECT_EQ(s.column(c).index.type, store::Index::Type::value) << c;
    // Twelve columns have ids 0 to 11, so 12 is the first id past the end.
    EXPECT_THROW(s.readProperty(PointageIsar{}, 12), store::StoreError);
}

TEST_F(PointageIsarTest, RoundTripSortAndReplacement) {
    auto rows = st->collection<PointageIsar>();
    // UTC and local times are mixed on purpose of the comparison below: date and heureArrivee are
    // UTC, the other three times local.
    Pointage p{.id = 10, .personnelId = 2, .date = DateTime::utc(2024, 3, 5),
               .heureArrivee = DateTime::utc(2024, 3, 5, 7, 2), .heureDepart = DateTime::local(2024, 3, 5, 17),
               .heureSortiePause = DateTime::local(2024, 3, 5, 12), .heureRetourPause = DateTime::local(2024, 3, 5, 13),
               .pauseMinutes = 45, .note = "Import badgeuse", .estAbsent = false, .motifAbsence = "x",
               .estModifie = true};
    rows.put(PointageIsar::fromDomain(p));
    // Differs from p only in id and date, one day before, so the descending sort must list p
    // first.
    Pointage earlier = p;
    earlier.id = 9;
    earlier.date = DateTime::utc(2024, 3, 4);
    rows.put(PointageIsar::fromDomain(earlier));

    auto list = rows.query().sortBy(PointageIsar::sortByDateDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    Pointage back = list.front().toDomain();
    EXPECT_EQ(back.id, 10) << "the businessId, not the storage key";
    // Times read back are local, so just the two UTC values need converting before the records are
    // compared.
    Pointage expected = p;
    expected.date = p.date.toLocal();
    expected.heureArrivee = p.heureArrivee->toLocal();
    EXPECT_EQ(back, expected);

    // Numeric order puts 9 before 10; as text, 10 would come first.
    auto byValue = rows.query().sortBy(store::Sort::asc("businessId")).findAll();
    EXPECT_EQ(byValue.front().businessId, 9);
    EXPECT_EQ(byValue.back().businessId, 10);

    // Reusing id 10 replaces the stored row, so the count stays at 2 and the new note is found.
    Pointage changed = p;
    changed.note = "corrigé";
    rows.put(PointageIsar::fromDomain(changed));
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.query().where(PointageIsar::businessIdEqualTo(10)).findFirst()->note, "corrigé");
}

TEST_F(PointageIsarTest, MissingValues) {
    auto rows = st->collection<PointageIsar>();
    const std::int64_t key = rows.put(PointageIsar::fromDomain({.id = 1, .personnelId = 2}));
    // Sets the columns to NULL by SQL, since the row's plain members cannot express a missing
    // value.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "PointageIsar" SET "pauseMinutes" = NULL, "date" = NULL, "estAbsent" = NULL,
                     "personnelId" = NULL WHERE id = ?)",
                  {key});
    });
    PointageIsar row = *rows.get(key);
    EXPECT_EQ(row.pauseMinutes, std::numeric_limits<std::int64_t>::min()) << "not 60, not 0";
    EXPECT_EQ(row.personnelId, std::numeric_limits<std::int64_t>::min());
    // The epoch, with false asking for local rather than UTC.
    EXPECT_EQ(row.date, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_FALSE(row.estAbsent);
    EXPECT_FALSE(row.heureArrivee);
}

}  // namespace
}  // namespace tavrin
