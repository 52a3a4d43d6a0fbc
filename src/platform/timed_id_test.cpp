/*
 * Checks the layout of timedId's result at one fixed time, and that calls with equal arguments
 * still give different ids.
 */
#include "platform/timed_id.h"

#include <set>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(TimedId, KeepsPrefixClockAndTailAndDiffersWithinOneMillisecond) {
    const ::tavrin::DateTime at = ::tavrin::DateTime::fromMillisecondsSinceEpoch(1735689600123, true);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = timedId("op", at, "_in");
        // 17 characters of prefix and time, 8 random digits and 3 of tail: 28.
        ASSERT_EQ(id.size(), std::string("op_1735689600123_").size() + 8 + 3) << id;
        EXPECT_TRUE(id.starts_with("op_1735689600123_")) << id;
        EXPECT_TRUE(id.ends_with("_in")) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so one repeated id would leave 49.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_TRUE(timedId("ecr", at).starts_with("ecr_1735689600123_"));
}

}  // namespace
}  // namespace tavrin
