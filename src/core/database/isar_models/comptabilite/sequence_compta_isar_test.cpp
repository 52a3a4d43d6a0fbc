/*
 * Checks the numbering counters against a temporary store: the row layout, the growth by one under
 * a key, the key and number texts, and drawing from two threads at once. The tests call next for
 * real numbers and read the collection to see what was kept.
 */
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "store_fixture.h"

namespace tavrin {
namespace {

class SequenceComptaIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&SequenceComptaIsar::schema()}};
    store::Collection<SequenceComptaIsar> col() { return st->collection<SequenceComptaIsar>(); }
};

TEST_F(SequenceComptaIsarTest, PropertiesAndRow) {
    const auto& s = SequenceComptaIsar::schema();
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("valeur"), 1);
    auto row = SequenceComptaIsar::fromValues("VT_2025", 7);
    // The row is only built, not stored, so it still shows the auto-increment marker.
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_EQ(std::get<std::int64_t>(s.readProperty(row, 1)), 7);
    EXPECT_THROW(s.readProperty(row, 2), store::StoreError);
}

TEST_F(SequenceComptaIsarTest, FirstNumberIsOneThenOneRowPerKeyGrowsByOne) {
    EXPECT_EQ(SequenceComptaIsar::next(*st, "VT_2025"), 1);
    EXPECT_EQ(col().count(), 1);
    EXPECT_EQ(col().findAll()[0].valeur, 1);
    EXPECT_EQ(SequenceComptaIsar::next(*st, "VT_2025"), 2);

    // Plants a counter at 41, so the next draw must continue from it and give 42. The query
    // afterwards finds one row, which shows that next replaced the planted row instead of adding a
    // second.
    col().put(SequenceComptaIsar::fromValues("AC_2025", 41));
    const auto value = SequenceComptaIsar::next(*st, "AC_2025");
    EXPECT_EQ(value, 42);
    EXPECT_EQ(SequenceComptaIsar::formatNumero("AC", 2025, value), "AC-2025-00042");
    auto rows = col().query().where(SequenceComptaIsar::businessIdEqualTo("AC_2025")).findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].valeur, 42);

    // Two years, two keys; keys differing by case are different counters.
    EXPECT_EQ(SequenceComptaIsar::next(*st, SequenceComptaIsar::cleJournal("VT", 2026)), 1);
    EXPECT_EQ(SequenceComptaIsar::next(*st, "vt_2025"), 1);
    EXPECT_EQ(SequenceComptaIsar::cleDevis(2025), "DEV_2025");
    EXPECT_EQ(SequenceComptaIsar::formatNumero("DEV", 2025, 100000), "DEV-2025-100000");
    EXPECT_EQ(SequenceComptaIsar::formatNumero("EST", 2025, 1), "EST-2025-00001");
}

// Both threads draw under one key, so any gap between reading and writing the counter would show
// as a repeated number.
TEST_F(SequenceComptaIsarTest, TwoThreadsUnderOneKeyNeverShareANumber) {
    constexpr int kPerThread = 150;
    std::vector<std::int64_t> a, b;
    auto draw = [&](std::vector<std::int64_t>& out) {
        for (int i = 0; i < kPerThread; ++i) out.push_back(SequenceComptaIsar::next(*st, "DEV_2025"));
    };
    std::thread t1(draw, std::ref(a));
    std::thread t2(draw, std::ref(b));
    // Both joins must come before the merge, since the threads append to `a` and `b` until they
    // end.
    t1.join();
    t2.join();
    std::vector<std::int64_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 2u * kPerThread);
    // Sorted, the 300 draws must be exactly 1 to 300; a duplicate or a gap would shift a value
    // away from its index plus one.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(col().count(), 1);
    EXPECT_EQ(col().findAll()[0].valeur, 2 * kPerThread);
}

}  // namespace
}  // namespace tavrin
