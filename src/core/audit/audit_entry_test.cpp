/*
 * Pins down how audit entries are read from JSON, written back and built for the system. The
 * fixture swaps the process-wide clock for a manual one fixed at 2025-07-01 12:00 UTC, so "now" is
 * a known value wherever a timestamp is defaulted. Separate tests cover the timestamp forms, the
 * payload forms, and the text conversion with the written keys; the system entries need no clock
 * and use a plain test.
 */
#include "core/audit/audit_entry.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace tavrin {
namespace {

class AuditEntryJsonTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    // The clock is global, so it is put back here; otherwise tests that run later would still see
    // the fixed time.
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 7, 1, 12, 0));
    static Json withTimestamp(Json v) { return Json{{"id", "a1"}, {"module", "auth"}, {"actionKey", "login"}, {"timestamp", v}}; }
};

TEST_F(AuditEntryJsonTest, TimestampRule) {
    struct Case {
        Json value;
        DateTime expected;
    };
    // An offset is subtracted to reach UTC: 10:00 at +01:00 is 09:00, and 10:00 at -0530 is 15:30.
    // The integer row is in milliseconds. The last three rows hold values that are neither text
    // nor integer and so expect the fixture's noon.
    const Case cases[] = {
        {"2025-03-01T10:00:00", DateTime::utc(2025, 3, 1, 10)},  // no zone: UTC, not local
        {"2025-03-01 10:00:00.250", DateTime::utc(2025, 3, 1, 10, 0, 0, 250)},
        {"2025-03-01T10:00:00.000Z", DateTime::utc(2025, 3, 1, 10)},
        {"2025-03-01T10:00:00+01:00", DateTime::utc(2025, 3, 1, 9)},
        {"2025-03-01T10:00:00-05:00", DateTime::utc(2025, 3, 1, 15)},
        {"2025-03-01T10:00:00-0530", DateTime::utc(2025, 3, 1, 15, 30)},
        {"2025-03-01T10:00:00-05", DateTime::utc(2025, 3, 1, 15)},
        {1740823200000, DateTime::utc(2025, 3, 1, 10)},
        {nullptr, DateTime::utc(2025, 7, 1, 12)},
        {true, DateTime::utc(2025, 7, 1, 12)},
        {Json::object(), DateTime::utc(2025, 7, 1, 12)},
    };
    for (const auto& c : cases) {
        auto e = AuditEntry::fromJson(withTimestamp(c.value));
        EXPECT_EQ(e.timestamp, c.expected) << c.value.dump();
        EXPECT_TRUE(e.timestamp.isUtc()) << c.value.dump();
    }
    Json missing = withTimestamp(nullptr);
    missing.erase("timestamp");
    EXPECT_EQ(AuditEntry::fromJson(missing).timestamp, DateTime::utc(2025, 7, 1, 12));
    EXPECT_THROW(AuditEntry::fromJson(withTimestamp("hier à midi")), JsonReadError);
    // An empty text is not the same as a missing key: it is parsed like other text and fails.
    EXPECT_THROW(AuditEntry::fromJson(withTimestamp("")), JsonReadError);
}

TEST_F(AuditEntryJsonTest, PayloadRule) {
    // Reads through the whole AuditEntry::fromJson, not AuditPayload::fromJson alone, so the
    // choice between throwing and dropping is what gets tested.
    auto read = [](Json payload) {
        Json j{{"id", "a1"}, {"payload", std::move(payload)}};
        return AuditEntry::fromJson(j).payload;
    };
    const Json object{{"before", {{"nom", "A"}}}, {"after", {{"nom", "B"}}}};
    auto p = read(object);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->before["nom"], "A");
    EXPECT_EQ(p->after["nom"], "B");
    // The same payload serialised to text must decode to an equal one.
    EXPECT_EQ(read(object.dump()), p);
    EXPECT_FALSE(read("{not json"));
    // As text, a payload without "before" is dropped; the same content given as an object throws
    // at the end of this test.
    EXPECT_FALSE(read(R"({"after":{}})"));
    EXPECT_FALSE(read(R"([1,2])"));
    EXPECT_FALSE(read(""));
    EXPECT_FALSE(read(42));
    EXPECT_FALSE(read(Json::array({object})));
    EXPECT_FALSE(read(nullptr));
    EXPECT_THROW(read(Json{{"after", Json::object()}}), JsonReadError);
    EXPECT_THROW(read(Json{{"before", Json::object()}, {"after", "x"}}), JsonReadError);
}

TEST_F(AuditEntryJsonTest, AnyValueAsTextLabelsAndTheWrittenForm) {
    // Numbers and booleans stand in for text here. The integer 3 becomes "3" while the floating
    // 3.0 keeps its decimal and becomes "3.0".
    Json j{{"id", 3}, {"module", "pos"}, {"actionKey", "caisse_ouvrir"}, {"recordId", 3.0}, {"machineName", false}};
    auto e = AuditEntry::fromJson(j);
    EXPECT_EQ(e.id, "3");
    EXPECT_EQ(e.recordId, "3.0");
    EXPECT_EQ(e.machineName, "false");
    EXPECT_EQ(e.actionLabel, "Ouverture de caisse POS");
    EXPECT_EQ(e.userId, "anonymous");
    EXPECT_EQ(e.userName, "Système / Non authentifié");
    EXPECT_EQ(e.collection, "");
    EXPECT_FALSE(e.deviceId);
    EXPECT_FALSE(e.payload);

    j["actionLabel"] = "";
    EXPECT_EQ(AuditEntry::fromJson(j).actionLabel, "");

    Json out = e.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    // The vectors are compared in order, so the order of the assignments in toJson is checked
    // along with the names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "module", "actionKey", "actionLabel", "collection", "recordId",
                                              "userId", "userName", "timestamp", "payload", "deviceId",
                                              "machineName", "sessionId"}));
    EXPECT_TRUE(out["payload"].is_null());
    EXPECT_TRUE(out["deviceId"].is_null());
    EXPECT_EQ(out["timestamp"], "2025-07-01T12:00:00.000Z");
    // Holds because e already carries the converted texts, such as id "3", and because the nulls
    // in out read back as absent fields.
    EXPECT_EQ(AuditEntry::fromJson(out), e);
}

TEST(AuditEntrySystemTest, SystemEntriesAreAnonymousAndLabelled) {
    auto e = AuditEntry::system({.id = "u-1", .module = "auth", .actionKey = "logout", .collection = "users",
                                 .recordId = "usr_1", .timestamp = DateTime::utc(2025, 1, 1),
                                 .machineName = "CAISSE-1"});
    EXPECT_TRUE(e.isSystemAction());
    EXPECT_EQ(e.userName, "Système / Non authentifié");
    EXPECT_EQ(e.actionLabel, "Déconnexion utilisateur");
    EXPECT_EQ(e.machineName, "CAISSE-1");
    EXPECT_FALSE(e.deviceId || e.sessionId || e.payload);
    auto unknown = AuditEntry::system({.id = "u-2", .module = "auth", .actionKey = "badge_scan"});
    EXPECT_EQ(unknown.actionLabel, "badge_scan");
    // One capital letter is enough for the entry to count as a user's.
    unknown.userId = "Anonymous";
    EXPECT_FALSE(unknown.isSystemAction());
}

}  // namespace
}  // namespace tavrin
