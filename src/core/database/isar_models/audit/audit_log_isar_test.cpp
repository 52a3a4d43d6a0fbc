/*
 * Checks the audit rows through a temporary store, with the clock held at a fixed time so that the
 * stamps can be compared exactly. Most tests build a row from one sample entry, put it in the
 * collection and read it back; others call the conversion or the safe clock directly. Together
 * they pin the column order, the defaults for absent values, the tolerance for damaged payloads,
 * the time bounds and the refusal of an empty id.
 */
#include "core/database/isar_models/audit/audit_log_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "platform/clock.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

// The label is left empty on purpose, so that the tests see it looked up from "auth" and "login".
// The optional fields and the payload stay unset.
AuditEntry auditLogIsarTestEntry(std::string id, DateTime timestamp) {
    return AuditEntry{.id = std::move(id), .module = "auth", .actionKey = "login", .actionLabel = "",
                      .collection = "users", .recordId = "usr_1", .userId = "usr_1", .userName = "Alice",
                      .timestamp = timestamp};
}

class AuditLogIsarTest : public ::testing::Test {
protected:
    // The clock instance is global: TearDown clears it so that the fixed time doesn't reach later
    // tests.
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 7, 1, 12, 0));
    testing::TempStore st{{&AuditLogIsar::schema()}};
    store::Collection<AuditLogIsar> col() { return st->collection<AuditLogIsar>(); }
};

TEST_F(AuditLogIsarTest, PropertiesInNameOrderAndTheBusinessIdAndTimestampIndexes) {
    const auto& s = AuditLogIsar::schema();
    const char* names[] = {"actionKey", "actionLabel", "businessId", "collection", "createdAt",
                           "deviceId",  "machineName", "module",     "payloadJson", "recordId",
                           "searchText", "sessionId", "timestamp",   "updatedAt",  "userId",      "userName"};
    ASSERT_EQ(s.columns().size(), 16u);
    // The property id is the position in the list, so a column added out of name order shifts the
    // ones after it. Positions 2 and 12 are businessId and timestamp, the two indexed columns.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
        EXPECT_EQ(s.columns()[i].index.exists(), i == 2 || i == 12) << names[i];
    }
}

TEST_F(AuditLogIsarTest, EntryWithoutPayloadIsStoredWithEmptyMapsAndReadBackWithThem) {
    auto row = AuditLogIsar::fromAudit(auditLogIsarTestEntry("a1", DateTime::local(2025, 6, 30, 10)));
    EXPECT_EQ(row.payloadJson, R"({"before":{},"after":{}})");
    EXPECT_EQ(row.actionLabel, "Connexion utilisateur");
    EXPECT_TRUE(row.timestamp.isUtc());
    EXPECT_EQ(row.createdAt, DateTime::utc(2025, 7, 1, 12));
    EXPECT_EQ(row.updatedAt, row.createdAt);
    // The literal is split after each \x1f because a hex escape takes every hex digit that
    // follows: "\x1fa" would be read as one escape.
    EXPECT_EQ(row.searchText, "connexion utilisateur\x1f" "alice\x1f" "usr_1\x1f" "auth");
    // A given creation time is kept while updatedAt still takes the clock's time.
    auto kept = AuditLogIsar::fromAudit(auditLogIsarTestEntry("a1", DateTime::utc(2025, 1, 1)), DateTime::utc(2024, 5, 5));
    EXPECT_EQ(kept.createdAt, DateTime::utc(2024, 5, 5));
    EXPECT_EQ(kept.updatedAt, DateTime::utc(2025, 7, 1, 12));

    auto key = col().put(row);
    auto back = col().get(key)->toDomain();
    ASSERT_TRUE(back.payload);
    EXPECT_TRUE(back.payload->before.empty() && back.payload->after.empty());
    // The same instant comes back, but as local time, although the row held it in UTC before it
    // was stored.
    EXPECT_EQ(back.timestamp, DateTime::local(2025, 6, 30, 10));
    EXPECT_FALSE(back.timestamp.isUtc());
    EXPECT_FALSE(back.deviceId || back.sessionId || back.machineName);
    Json j = back.toJson();
    // Absent texts are stored as "" and must come out as JSON null, not as empty strings.
    EXPECT_TRUE(j["deviceId"].is_null() && j["sessionId"].is_null() && j["machineName"].is_null());
    EXPECT_TRUE(j.find("createdAt") == j.end());
}

TEST_F(AuditLogIsarTest, PayloadAndLabelsThroughTheRow) {
    auto e = auditLogIsarTestEntry("a2", DateTime::utc(2025, 6, 30));
    e.payload = AuditPayload{.before = {{"role", "caissier"}}, .after = {{"role", "admin"}, {"n", 3.0}}};
    e.deviceId = "dev";
    e.machineName = "POSTE-2";
    auto key = col().put(AuditLogIsar::fromAudit(e));
    auto back = col().get(key)->toDomain();
    EXPECT_EQ(back.payload, e.payload);
    EXPECT_EQ(back.deviceId, "dev");
    EXPECT_EQ(back.machineName, "POSTE-2");
    EXPECT_EQ(back.actionLabel, "Connexion utilisateur");

    for (const char* bad : {"not json", "[]", R"({"before":{}})", ""}) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute("UPDATE \"AuditLogIsar\" SET \"payloadJson\" = ?, \"actionLabel\" = '' WHERE id = ?",
                      {std::string(bad), key});
        });
        auto r = col().get(key)->toDomain();
        EXPECT_FALSE(r.payload) << bad;
        EXPECT_EQ(r.actionLabel, "Connexion utilisateur");
    }
}

TEST_F(AuditLogIsarTest, SafeClockKeepsTheApplicationClockBetween1980And2100) {
    const DateTime machine = DateTime::utc(2025, 7, 1, 12);
    // Just outside the range on either side gives the machine's time; the first and last accepted
    // years give the application's.
    EXPECT_EQ(auditSafeClock(DateTime::utc(2101, 1, 1), machine), machine);
    EXPECT_EQ(auditSafeClock(DateTime::utc(1979, 12, 31, 23, 59), machine), machine);
    EXPECT_EQ(auditSafeClock(DateTime::utc(1980, 1, 1), machine), DateTime::utc(1980, 1, 1));
    EXPECT_EQ(auditSafeClock(DateTime::utc(2100, 12, 31, 23, 59), machine), DateTime::utc(2100, 12, 31, 23, 59));
    // The fallback is converted as well: a local machine time comes out in UTC.
    EXPECT_TRUE(auditSafeClock(DateTime::utc(2101, 1, 1), DateTime::local(2025, 7, 1)).isUtc());
    // The row takes the time that the safe clock gives, for both stamps.
    auto row = AuditLogIsar::fromAudit(auditLogIsarTestEntry("a3", machine), std::nullopt,
                                       auditSafeClock(DateTime::utc(2101, 6, 1), machine));
    EXPECT_EQ(row.createdAt, machine);
    EXPECT_EQ(row.updatedAt, machine);
}

TEST_F(AuditLogIsarTest, StrictTimestampBoundsNewestFirstAndTheSafeRange) {
    // "old" and "far" lie outside the safe range, "far" by less than a second past 23:59:59 on the
    // last day. "a" and "c" sit exactly on the bounds queried below.
    for (auto [id, t] : std::initializer_list<std::pair<const char*, DateTime>>{
             {"old", DateTime::utc(1975, 1, 1)},
             {"a", DateTime::utc(2025, 1, 1)},
             {"b", DateTime::utc(2025, 2, 1)},
             {"c", DateTime::utc(2025, 3, 1)},
             {"far", DateTime::utc(2100, 12, 31, 23, 59, 59, 1)}})
        col().put(AuditLogIsar::fromAudit(auditLogIsarTestEntry(id, t)));
    auto ids = [](const std::vector<AuditLogIsar>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.businessId);
        return out;
    };
    // The two where calls combine, and both bounds are strict, so only "b" is left.
    auto between = col().query()
                       .where(AuditLogIsar::timestampGreaterThan(DateTime::utc(2025, 1, 1)))
                       .where(AuditLogIsar::timestampLessThan(DateTime::utc(2025, 3, 1)))
                       .findAll();
    EXPECT_EQ(ids(between), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ids(col().query().sortBy(AuditLogIsar::sortByTimestampDesc()).findAll()),
              (std::vector<std::string>{"far", "c", "b", "a", "old"}));
    EXPECT_EQ(ids(col().query().where(AuditLogIsar::timestampOutsideSafeRange()).findAll()),
              (std::vector<std::string>{"old", "far"}));
}

TEST_F(AuditLogIsarTest, AnEntryWithoutIdIsRefusedAndNothingIsStored) {
    // One valid row goes in first, so the final count shows both that nothing was added and that
    // nothing was replaced.
    col().put(AuditLogIsar::fromAudit(auditLogIsarTestEntry("a1", DateTime::utc(2025, 1, 1))));
    Json noId{{"module", "auth"}, {"actionKey", "login"}};
    auto entry = AuditEntry::fromJson(noId);
    EXPECT_EQ(entry.id, "");
    try {
        // fromAudit throws while the argument is being built, so put is never entered.
        // ADD_FAILURE, unlike FAIL, lets the test go on to the count.
        col().put(AuditLogIsar::fromAudit(entry));
        ADD_FAILURE();
    } catch (const EmptyBusinessIdError& e) {
        EXPECT_NE(std::string(e.what()).find("AuditLogIsar : identifiant vide"), std::string::npos);
    }
    EXPECT_EQ(col().count(), 1);
}

}  // namespace
}  // namespace tavrin
