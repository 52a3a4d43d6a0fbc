/*
 * Runs AuditService against the fixture's database and reads back what was stored. Each test gets
 * a manual clock and a host name it controls, so the timestamp and machine of an entry can be
 * compared exactly. The identity is process-wide, not part of the service under test, so tests set
 * it themselves and the teardown clears it. Covered are the signed-in rule, an identity change in
 * mid-write, the record id rule and the time limits.
 */
#include "core/audit/audit_service.h"

#include <gtest/gtest.h>

#include "database_service_fixture.h"
#include "platform/clock.h"

namespace tavrin {
namespace {

class AuditServiceTest : public testing::DatabaseServiceTest {
protected:
    // The clock goes in before the base class sets up, so that whatever the database fixture does
    // with time already sees the manual clock. The teardown removes it last for the same reason.
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        // The lambda reads host at each call, so a test may change the name after the service is
        // built.
        audit = std::make_unique<AuditService>(
            AuditService::Options{.database = service.get(), .machineName = [this] { return host; }});
    }
    void TearDown() override {
        // Without this, a user set by one test would still be signed in for the next.
        AuditService::clearIdentity();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    std::vector<AuditEntry> entries() { return service->getAuditLogs(100); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::string host = "poste-1";
    std::unique_ptr<AuditService> audit;
};

TEST_F(AuditServiceTest, LogWritesOnlyForASignedInUser) {
    audit->log("logout", Json{{"utilisateur", "marie"}}, "u1");
    EXPECT_TRUE(entries().empty()) << "nobody signed in: nothing, no failure";
    // A name does not make up for the id: "anonymous" counts as nobody signed in.
    AuditService::setIdentity("anonymous", "x");
    audit->log("logout", Json::object(), "u1");
    EXPECT_TRUE(entries().empty());

    AuditService::setIdentity("u1", "Marie Curie");
    audit->log("logout", Json{{"utilisateur", "marie"}}, "u1");
    const auto written = entries();
    ASSERT_EQ(written.size(), 1u);
    const AuditEntry& e = written[0];
    EXPECT_EQ(e.module, "auth");
    EXPECT_EQ(e.collection, "users");
    EXPECT_EQ(e.actionLabel, "Déconnexion utilisateur");
    EXPECT_EQ(e.userId, "u1");
    EXPECT_EQ(e.userName, "Marie Curie");
    EXPECT_EQ(e.machineName, "poste-1");
    EXPECT_EQ(e.timestamp.toUtc(), DateTime::utc(2025, 6, 2, 9, 0));
    // log passes no earlier state, and an absent "before" is stored as an empty object, not as
    // null.
    EXPECT_EQ(e.payload->before, Json::object());
    EXPECT_EQ(e.payload->after, (Json{{"utilisateur", "marie"}}));
    EXPECT_FALSE(e.isSystemAction());
}

TEST_F(AuditServiceTest, AnIdentityChangeWhilePreparingDropsTheEntry) {
    AuditService::setIdentity("u1", "Marie");
    // The host name callback runs between the two identity reads in log, which makes the race
    // repeatable: the first read gives "u1", the second "u2", and the entry is dropped.
    AuditService raced{{.database = service.get(), .machineName = [] {
                            AuditService::setIdentity("u2", "Paul");
                            return std::string("poste");
                        }}};
    raced.log("logout", Json::object(), "u1");
    EXPECT_TRUE(entries().empty());
}

TEST_F(AuditServiceTest, RecordIdRule) {
    AuditService::setIdentity("u1", "Marie");
    struct Case {
        std::string recordId;
        const char* error;
    };
    // A null error marks an id that must be accepted. " catalogue" is one, since only an exact
    // match with a generic label is refused.
    for (const Case& c : std::vector<Case>{{"   ", AuditService::kEmptyRecordId},
                                           {"", AuditService::kEmptyRecordId},
                                           {"catalogue", AuditService::kGenericRecordId},
                                           {"session_caisse", AuditService::kGenericRecordId},
                                           {" catalogue", nullptr},
                                           {"VT-2025-0001", nullptr}}) {
        SCOPED_TRACE(c.recordId);
        // Writer 0 is the user path and writer 1 the system path; both must apply the same rule. A
        // user is signed in above because log would otherwise return before checking the id.
        for (int writer = 0; writer < 2; ++writer) {
            const auto write = [&] {
                if (writer == 0) audit->log("login", Json::object(), c.recordId);
                else audit->logSystem({.actionKey = "login_failed", .collection = "users", .module = "auth", .recordId = c.recordId});
            };
            if (!c.error) {
                EXPECT_NO_THROW(write());
                continue;
            }
            try {
                write();
                ADD_FAILURE() << "accepted";
            } catch (const AuditRecordIdError& e) {
                EXPECT_EQ(e.message(), c.error);
                EXPECT_EQ(e.value(), c.recordId);
                EXPECT_NE(std::string(e.what()).find("recordId"), std::string::npos);
            }
        }
    }
    // Two accepted ids times two writers make four entries; the refused ones must leave nothing
    // behind.
    EXPECT_EQ(entries().size(), 4u);
}

TEST_F(AuditServiceTest, SystemEntriesAndTheTimestampRule) {
    audit->logSystem({.actionKey = "login_failed",
                     .after = Json{{"raison", "Identifiants invalides"}, {"mode", "local"}},
                     .collection = "users",
                     .module = "auth",
                     .recordId = "inconnu"});
    const auto written = entries();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].isSystemAction());
    EXPECT_EQ(written[0].userName, "Système / Non authentifié");
    EXPECT_EQ(written[0].actionLabel, "Échec de connexion");
    EXPECT_EQ(written[0].payload->before, Json::object());

    // The two readings of "now" can be compared for equality because the manual clock stands still
    // between them.
    EXPECT_EQ(AuditService::validateAndCorrectTimestamp(DateTime::utc(1970, 1, 1)), DateTime::nowUtc());
    EXPECT_EQ(AuditService::validateAndCorrectTimestamp(DateTime::utc(2101, 1, 1)), DateTime::nowUtc());
    // The edges of the range: 1980 and 2100 are kept as given, while 1970 and 2101 above are
    // replaced.
    EXPECT_EQ(AuditService::validateAndCorrectTimestamp(DateTime::utc(1980, 1, 1)), DateTime::utc(1980, 1, 1));
    EXPECT_EQ(AuditService::validateAndCorrectTimestamp(DateTime::utc(2100, 12, 31)), DateTime::utc(2100, 12, 31));

    becomeClient();
    EXPECT_NO_THROW(audit->cleanupCorruptedAudits());
}

}  // namespace
}  // namespace tavrin
