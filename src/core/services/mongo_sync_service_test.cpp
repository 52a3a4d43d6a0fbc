/*
 * Checks the time a sync service derives from the machine's UTC clock plus an offset kept in the
 * preferences. A manual clock stands in for the process-wide one, so times can be compared
 * exactly. The stored offset counts only once it is loaded; saving sets the value in memory and
 * the stored one together, and an offset beyond one day either way is dropped from both.
 */
#include "core/services/mongo_sync_service.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

class MongoClockTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2024, 1, 15, 10, 0));
    // The order of these members matters: prefs takes its path from dir and service is given a
    // pointer to prefs, so they are built in this order and destroyed in reverse.
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    MongoSyncService service{&prefs};
};

TEST_F(MongoClockTest, IsTheMachinesUtcTimeUntilAnOffsetIsLoadedOrMeasured) {
    prefs.setInt(MongoSyncService::kClockOffsetPreference, 90000);
    EXPECT_EQ(service.nowMongo(), DateTime::utc(2024, 1, 15, 10, 0));
    EXPECT_TRUE(service.nowMongo().isUtc());
    EXPECT_EQ(service.clockOffset(), 0us);

    service.loadClockOffset();
    EXPECT_EQ(service.clockOffset(), 90s);
    EXPECT_EQ(service.nowMongo(), DateTime::utc(2024, 1, 15, 10, 1, 30));
    clock->advance(1500ms);
    EXPECT_EQ(service.nowMongo(), DateTime::utc(2024, 1, 15, 10, 1, 31, 500));
}

TEST_F(MongoClockTest, SavesWithinOneDayInWholeMillisecondsTruncatedTowardZero) {
    struct Case {
        Duration offset;
        Duration kept;
        std::optional<std::int64_t> stored;
    };
    const Duration day = std::chrono::hours(24);
    // Memory keeps the full microseconds while the preference drops the fraction: -1500us is -1.5
    // ms and is stored as -1, not -2. Exactly one day is still accepted; one microsecond more is
    // not.
    for (const Case& c : std::initializer_list<Case>{
             {90s, 90s, 90000},
             {-1500us, -1500us, -1},
             {-999us, -999us, 0},
             {1999us, 1999us, 1},
             {day, day, 86'400'000},
             {-day, -day, -86'400'000},
             {day + 1us, 0us, std::nullopt},
             {-day - 1us, 0us, std::nullopt},
         }) {
        // A leftover value before each save shows that a refused offset removes the key instead of
        // leaving the old number there.
        prefs.setInt(MongoSyncService::kClockOffsetPreference, 12345);
        service.saveClockOffset(c.offset);
        EXPECT_EQ(service.clockOffset(), c.kept) << c.offset.count();
        EXPECT_EQ(prefs.getInt(MongoSyncService::kClockOffsetPreference), c.stored) << c.offset.count();
        // A second Preferences object on the same path shows that the value reached the file.
        EXPECT_EQ(Preferences(prefs.path()).getInt(MongoSyncService::kClockOffsetPreference), c.stored);
    }
}

TEST_F(MongoClockTest, LoadDiscardsAStoredValueBeyondOneDay) {
    prefs.setInt(MongoSyncService::kClockOffsetPreference, 86'400'000);
    service.loadClockOffset();
    EXPECT_EQ(service.clockOffset(), std::chrono::hours(24));

    prefs.setInt(MongoSyncService::kClockOffsetPreference, -86'400'001);
    service.loadClockOffset();
    EXPECT_EQ(service.clockOffset(), 0us);
    EXPECT_FALSE(prefs.containsKey(MongoSyncService::kClockOffsetPreference));

    // Far beyond the range: no overflow on the way to microseconds.
    prefs.setInt(MongoSyncService::kClockOffsetPreference, std::numeric_limits<std::int64_t>::max());
    service.loadClockOffset();
    EXPECT_EQ(service.clockOffset(), 0us);

    // A nonzero offset first, so that the zero below can only come from the load.
    service.saveClockOffset(5s);
    prefs.remove(MongoSyncService::kClockOffsetPreference);
    service.loadClockOffset();
    EXPECT_EQ(service.clockOffset(), 0us) << "absent means zero";
}

TEST(MongoSyncServiceInstance, NowIsTheSingleInstancesClock) {
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 12, 0));
    Clock::setInstance(clock);
    EXPECT_EQ(&MongoSyncService::instance(), &MongoSyncService::instance());
    // The manual clock stands still between the two reads, so exact equality holds.
    EXPECT_EQ(MongoSyncService::now(), MongoSyncService::instance().nowMongo());
    EXPECT_TRUE(MongoSyncService::now().isUtc());
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin
