/*
 * Checks the numbering counters on a temporary store: replacement by key, drawing from a new or
 * existing counter, rollback, and two threads drawing at once. The tests draw through
 * incrementAndGet and then read the stored row separately, so both the returned number and the
 * saved one are verified.
 */
#include "core/database/isar_models/facturation/sequence_facturation_isar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "store_fixture.h"

namespace tavrin {
namespace {

class SequenceFacturationIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&SequenceFacturationIsar::schema()}};
    store::Collection<SequenceFacturationIsar> col() { return st->collection<SequenceFacturationIsar>(); }
    // Gives 0 for a key without a row, as incrementAndGet does when it starts counting, and
    // doesn't create one. A stored 0 looks the same, so the tests use count() to tell how many
    // rows exist.
    std::int64_t read(const std::string& key) {
        auto r = col().query().where(SequenceFacturationIsar::businessIdEqualTo(key)).findFirst();
        return r ? r->valeur : 0;
    }
};

TEST_F(SequenceFacturationIsarTest, SchemaAndStoredValuesReplaceByKey) {
    const auto& s = SequenceFacturationIsar::schema();
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("valeur"), 1);
    EXPECT_THROW(s.readProperty(SequenceFacturationIsar{}, 2), store::StoreError);

    auto row = SequenceFacturationIsar::fromValues("FAC_2025", 1);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    // Still 0, because fromValues only builds the row and nothing is stored before put.
    EXPECT_EQ(read("FAC_2025"), 0);
    col().put(row);
    col().put(SequenceFacturationIsar::fromValues("FAC_2025", 2));
    EXPECT_EQ(col().count(), 1);
    EXPECT_EQ(read("FAC_2025"), 2);
    EXPECT_EQ(read("fac_2025"), 0);
}

TEST_F(SequenceFacturationIsarTest, IncrementStartsAtOneAndKeepsKeysApart) {
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"), 1);
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"), 2);
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "REG_2025"), 1);
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "fac_2025"), 1);
    EXPECT_EQ(read("FAC_2025"), 2);
    // Three rows, since "FAC_2025" and "fac_2025" are separate keys beside "REG_2025".
    EXPECT_EQ(col().count(), 3);

    // Seeds a counter already in use; the next draw adds 1 to 123455.
    col().put(SequenceFacturationIsar::fromValues("TKT_25", 123455));
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "TKT_25"), 123456);

    // A row that lost its value counts from 0 again.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"SequenceFacturationIsar\" SET \"valeur\" = NULL WHERE \"businessId\" = 'REG_2025'", {});
    });
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "REG_2025"), 1);
}

TEST_F(SequenceFacturationIsarTest, DrawInsideARolledBackTransactionGivesNothingAway) {
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"), 1);
    // The inner draw joins this transaction, so the exception undoes its increment as well. The
    // counter returns to 1 and the next draw gives 2 again, leaving no gap in the numbering.
    EXPECT_THROW(st->writeTxn([&] {
        EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"), 2);
        throw std::runtime_error("facture refusée");
    }),
                 std::runtime_error);
    EXPECT_EQ(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"), 2);
}

TEST_F(SequenceFacturationIsarTest, TwoThreadsDrawingUnderOneKeyNeverShareANumber) {
    // Each thread draws this many, so 400 numbers are expected in all.
    constexpr int kParFil = 200;
    std::vector<std::int64_t> a, b;
    // Each thread fills its own vector, and both are read only after the joins, so the vectors
    // need no lock.
    auto tirer = [&](std::vector<std::int64_t>& out) {
        for (int i = 0; i < kParFil; ++i) out.push_back(SequenceFacturationIsar::incrementAndGet(*st, "FAC_2025"));
    };
    std::thread t1(tirer, std::ref(a));
    std::thread t2(tirer, std::ref(b));
    t1.join();
    t2.join();

    std::set<std::int64_t> tous(a.begin(), a.end());
    tous.insert(b.begin(), b.end());
    EXPECT_EQ(tous.size(), static_cast<std::size_t>(2 * kParFil));  // no number given twice
    // 400 distinct integers running from 1 to 400 leave no room for a gap.
    EXPECT_EQ(*tous.begin(), 1);
    EXPECT_EQ(*tous.rbegin(), 2 * kParFil);  // and none skipped
    // Draws may interleave, so one thread's list can jump, say from 3 to 7, but it must still
    // rise.
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    EXPECT_EQ(read("FAC_2025"), 2 * kParFil);
    EXPECT_EQ(col().count(), 1);
}

}  // namespace
}  // namespace tavrin
