#include "features/notifications/services/notification_service.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "database_service_fixture.h"
#include "features/users/models/user.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/notifications/services/notification_test_machines.h"
#include "lan_stand_in_server.h"
#include "platform/clock.h"

namespace tavrin::notifications {
namespace {

using testing::notif_lan::ManualMainLoop;
using testing::notif_lan::SiteConnection;
using testing::notif_lan::SiteServer;

// There is no read flag to pass, so each notification made from this counts as unread for its
// user; the unread counts below rely on that. The type and metadata are checked again in their
// JSON form by the conflict test.
NewNotification notifTestTicket(const std::string& user, const std::string& title = "Nouveau ticket assigné") {
    return {.userId = user,
            .type = NotificationType::ticketAssigned,
            .title = title,
            .message = "Ticket 1: imprimante",
            .targetId = "ticket_1",
            .metadata = Json{{"ticketNumero", "T-1"}}};
}

// Counts the lists the stream delivers on the main loop.
struct NotifTestEvents {
    // The callback captures this, so the object has to stay where it was built for as long as the
    // subscription lives.
    explicit NotifTestEvents(NotificationService& s)
        : watch(s.notificationsStream().listen([this](const std::vector<AppNotification>& l) { lists.push_back(l); })) {}
    // Declared before watch, so the vector exists before the callback can run and is destroyed
    // only after the subscription has ended.
    std::vector<std::vector<AppNotification>> lists;
    Subscription watch;
};

// --- two machines on the site's real LAN server ------------------------------------------

class NotifTwoMachinesTest : public ::testing::Test {
protected:
    SiteServer site;
    SiteConnection connA{site};
    SiteConnection connB{site};
    // Both services are connected, so they write through the server and never straight into
    // site.db. The tests read site.db to see what the server really stored.
    NotificationService machineA{{.connection = &connA.connection, .database = &site.db}};
    NotificationService machineB{{.connection = &connB.connection, .database = &site.db}};
};

TEST_F(NotifTwoMachinesTest, CreatesOnBothMachinesAtOnceInOneMillisecondAllSurvive) {
    // One frozen millisecond for every create: ids must still differ.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 0)));
    machineA.createNotification(notifTestTicket("u1", "avant"));
    // B never loaded: its first write must keep what A wrote.
    machineB.createNotification(notifTestTicket("u2", "sans chargement"));
    // Operations of one service run one at a time, so a single service could not collide with
    // itself. Two services on two threads make writes meet at the server, where a write based on
    // an old revision has to be redone.
    auto createMany = [](NotificationService& s, const std::string& user) {
        for (int i = 0; i < 8; ++i) s.createNotification(notifTestTicket(user, "n" + std::to_string(i)));
    };
    std::thread a(createMany, std::ref(machineA), "u1");
    std::thread b(createMany, std::ref(machineB), "u2");
    // Both threads are joined before the clock is restored, so each create takes its time from the
    // frozen clock.
    a.join();
    b.join();
    Clock::setInstance(nullptr);

    const auto stored = site.db.getNotifications();
    // Two creates before the threads and 2 x 8 inside them make 18. A lower count means one
    // machine overwrote a row of the other.
    EXPECT_EQ(stored.size(), 18u);
    std::set<std::string> ids;
    for (const auto& n : stored) ids.insert(n.id);
    EXPECT_EQ(ids.size(), 18u);
    // Each machine's list is what it last wrote, so it holds the other's too.
    machineA.loadNotifications();
    // The load comes first because B may have written last, after A's final write. Each user then
    // has 1 + 8 = 9 rows, all unread.
    EXPECT_EQ(machineA.getNotificationsForUser("u2").size(), 9u);
    EXPECT_EQ(machineA.getUnreadCountForUser("u1"), 9);
}

TEST_F(NotifTwoMachinesTest, StaleMarkReadAndMarkAllKeepTheOtherMachinesNewNotification) {
    const auto old = machineA.createNotification(notifTestTicket("u1", "ancienne"));
    machineB.createNotification(notifTestTicket("u2", "autre"));
    machineA.loadNotifications();
    // B adds after A's load: A's copy is stale.
    const auto fresh = machineB.createNotification(notifTestTicket("u1", "nouvelle de B"));

    // A's copy holds two rows while the server holds three. Writing that copy back would lose B's
    // new row, so the mark has to be applied to a fresh read; the count of 3 and the single read
    // row prove it.
    machineA.markAsRead(old.id);
    auto stored = site.db.getNotifications();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& n : stored) EXPECT_EQ(n.isRead, n.id == old.id) << n.title;
    // A's list became the list written, B's notification included.
    EXPECT_EQ(machineA.getUnreadCountForUser("u1"), 1);

    // B's own list still shows unread rows for u1, so this call is not skipped as having nothing
    // to do. Afterwards both rows of u1 are read and the row of u2 stays unread.
    machineB.markAllAsReadForUser("u1");
    stored = site.db.getNotifications();
    for (const auto& n : stored) EXPECT_EQ(n.isRead, n.userId == "u1") << n.title;

    machineB.deleteNotification(fresh.id);
    EXPECT_EQ(site.db.getNotifications().size(), 2u);
}

// --- what the real server never answers ---------------------------------------------------

class NotifStandInTest : public ::testing::Test {
protected:
    // Builds a new service with an empty list and a listener attached before any load. A second
    // call replaces both, so a reference returned earlier must no longer be used.
    NotificationService& make(std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
        service = std::make_unique<NotificationService>(
            NotificationService::Options{.connection = &conn.connection, .database = &db, .timeout = timeout});
        events = std::make_unique<NotifTestEvents>(*service);
        return *service;
    }
    // Holds the writes recorded since the last clearRequests, in order; putBody throws if the
    // index is past the end, so tests assert the count first.
    std::vector<testing::LanStandInServer::Request> puts() const { return server.requests("PUT"); }
    Json putBody(std::size_t i) const { return Json::parse(puts().at(i).body); }
    // Replaces the whole document behind the service's back; the service sees it only at its next
    // read.
    void seed(const std::vector<AppNotification>& list) {
        Json array = Json::array();
        for (const auto& n : list) array.push_back(n.toJson());
        server.setDocument("notifications.json", Json{{"notifications", array}});
    }
    static AppNotification notifStandInStored(const std::string& id, const std::string& user, bool read) {
        return {.id = id, .userId = user, .isRead = read, .createdAt = DateTime::local(2025, 1, 2, 3, 4)};
    }

    // Declared first so that the manual dispatcher is the main one before the connection and the
    // service are built, and remains so until they are destroyed.
    ManualMainLoop loop;
    testing::LanStandInServer server;
    SiteConnection conn{server.url()};
    IsarDatabaseService db{{}};
    std::unique_ptr<NotificationService> service;
    std::unique_ptr<NotifTestEvents> events;
};

TEST_F(NotifStandInTest, LoadAnswers) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        std::size_t expectedAfter;  // list size after the load
        bool emits;
        bool writesEmpty;
    };
    // The first two answers count as an empty list, which is emitted, but only the 404 also
    // creates the document. The last two count as failed reads: the one seeded row stays and
    // nothing is emitted.
    const Case cases[] = {
        {"404: the empty document is written", 404, R"({"error":"not_found"})", 0, true, true},
        {"200 without the key", 200, R"({"_id":"col:notifications.json","_rev":"3-x"})", 0, true, false},
        {"500 keeps the list", 500, R"({"error":"boom"})", 1, false, false},
        {"a body that is not an object", 200, "[1,2]", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = make();
        // Seeded again for each case, since the 404 case leaves an empty document behind. Starting
        // from one row lets a kept list (1) be told from an emptied one (0).
        seed({notifStandInStored("notif_1", "u1", false)});
        s.loadNotifications();
        ASSERT_EQ(s.notifications().size(), 1u);
        // The first load's event is still queued at this point. Clearing without draining would
        // let it arrive later and be counted as the second load's.
        loop.dispatcher->drain();
        events->lists.clear();
        server.clearRequests();

        server.failGet("notifications.json", c.status, c.body);
        s.loadNotifications();
        loop.dispatcher->drain();
        EXPECT_EQ(s.notifications().size(), c.expectedAfter);
        EXPECT_EQ(events->lists.size(), c.emits ? 1u : 0u);
        if (c.emits) {
            EXPECT_TRUE(events->lists.front().empty());
        }
        ASSERT_EQ(puts().size(), c.writesEmpty ? 1u : 0u);
        if (c.writesEmpty) {
            // The comparison is exact: the document created after a 404 carries the empty array
            // and no revision.
            EXPECT_EQ(putBody(0), (Json{{"notifications", Json::array()}}));
        }
        // Lifts the forced answer so that the next case can load its seeded row.
        server.failGet("notifications.json", 0);
    }
}

// The answer takes 600 ms against a limit of 200 ms. The document is emptied before the slow read,
// so using the late answer would drop the unread count from 1 to 0.
TEST_F(NotifStandInTest, ReadLongerThanTheTimeOutLeavesTheList) {
    auto& s = make(std::chrono::milliseconds(200));
    seed({notifStandInStored("notif_1", "u1", false)});
    s.loadNotifications();
    loop.dispatcher->drain();
    events->lists.clear();
    seed({});
    server.delayGet("notifications.json", std::chrono::milliseconds(600));
    s.loadNotifications();
    loop.dispatcher->drain();
    EXPECT_EQ(s.getUnreadCountForUser("u1"), 1);
    EXPECT_TRUE(events->lists.empty());
    server.delayGet("notifications.json", std::chrono::milliseconds(0));
}

TEST_F(NotifStandInTest, ChangesThatChangeNothingSendNothingButADeleteStillWrites) {
    auto& s = make();
    seed({notifStandInStored("notif_1", "u1", true), notifStandInStored("notif_2", "u2", false)});
    s.loadNotifications();
    loop.dispatcher->drain();
    events->lists.clear();
    server.clearRequests();

    s.markAsRead("notif_inconnue");
    s.markAllAsReadForUser("u1");  // all read already
    loop.dispatcher->drain();
    // This covers reads as well as writes: both calls must be settled from the list already in
    // memory, without asking the server.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(events->lists.empty());

    s.deleteNotification("notif_inconnue");
    loop.dispatcher->drain();
    ASSERT_EQ(puts().size(), 1u);
    // The unknown id removes nothing, so the write carries both rows unchanged and the event lists
    // both.
    EXPECT_EQ(putBody(0)["notifications"].size(), 2u);
    ASSERT_EQ(events->lists.size(), 1u);
    EXPECT_EQ(events->lists.front().size(), 2u);
}

TEST_F(NotifStandInTest, AConflictIsReappliedToTheFreshCopy) {
    auto& s = make();
    seed({notifStandInStored("notif_1", "u1", false)});
    server.conflictNextPuts("notifications.json", 1);
    const auto n = s.createNotification(notifTestTicket("u1"));
    // The first PUT is refused and the second accepted. The document then has 2 rows, the seeded
    // one and the new one; applying the change on top of the already changed copy would give 3.
    ASSERT_EQ(puts().size(), 2u);
    const Json written = server.document("notifications.json").value()["notifications"];
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["id"], n.id);
    EXPECT_EQ(written[0]["type"], "ticket_assigned");
    EXPECT_EQ(written[0]["metadata"]["ticketNumero"], "T-1");
    // The service never loaded, so this row can only come from the read made as part of the write.
    EXPECT_EQ(written[1]["id"], "notif_1");
}

TEST_F(NotifStandInTest, AFailedWriteRaisesKeepsTheChangeInMemoryAndEmitsNothing) {
    auto& s = make();
    server.failPuts(500);
    EXPECT_THROW(
        {
            try {
                s.createNotification(notifTestTicket("u1"));
            } catch (const LanWriteError& e) {
                // The text is checked here, then the error is thrown again so that the enclosing
                // macro can check its type.
                EXPECT_STREQ(e.what(), "Erreur serveur: 500");
                throw;
            }
        },
        LanWriteError);
    loop.dispatcher->drain();
    // The list was empty before, so the 1 is the notification whose write failed: callers that
    // catch the error still see it in memory, though stream listeners were not told.
    EXPECT_EQ(s.getUnreadCountForUser("u1"), 1);
    EXPECT_TRUE(events->lists.empty());
}

TEST_F(NotifStandInTest, RequestsCarryTheConnectionsCredential) {
    server.requireCredentials("poste", "secret");
    // The fixture's own connection was made with an empty password, so this test connects another
    // one with the required pair and gives it a service of its own.
    SiteConnection withCredential;
    ASSERT_TRUE(withCredential.connection.connect(server.url(), "poste", "secret"));
    NotificationService s{{.connection = &withCredential.connection, .database = &db}};
    // Drops whatever connecting sent, leaving only the create's requests to check.
    server.clearRequests();
    s.createNotification(notifTestTicket("u1"));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(server.requests().empty());
    for (const auto& r : server.requests()) EXPECT_EQ(r.authorization, lanAuthorizationHeader("poste", "secret"));
    EXPECT_EQ(server.document("notifications.json").value()["notifications"].size(), 1u);
}

// --- the machine's own collection ---------------------------------------------------------

class NotifLocalTest : public testing::DatabaseServiceTest {
protected:
    ManualMainLoop loop;
    SiteConnection offline;  // never connected
    // In this fixture service is the database and notif the notification service. The connection
    // is given explicitly, because a null one would mean the process-wide connection.
    NotificationService& make() {
        notif = std::make_unique<NotificationService>(
            NotificationService::Options{.connection = &offline.connection, .database = service.get()});
        return *notif;
    }
    // Destroyed before the connection and before the base fixture's database, both of which it
    // points to.
    std::unique_ptr<NotificationService> notif;
};

TEST_F(NotifLocalTest, EveryOperationGoesToTheOpenDatabase) {
    auto& s = make();
    const auto a = s.createNotification(notifTestTicket("u1", "a"));
    const auto b = s.createNotification(notifTestTicket("u1", "b"));
    s.createNotification(notifTestTicket("u2", "c"));
    EXPECT_EQ(service->getNotifications().size(), 3u);
    EXPECT_EQ(s.getNotificationsForUser("u1").front().id, b.id);

    s.markAsRead(a.id);
    s.markAllAsReadForUser("u1");
    s.deleteNotification(b.id);
    // A second service starts with an empty list, so what it loads comes from the database and not
    // from the memory of s. Left are a, marked read, and the unread row of u2.
    NotificationService other{{.connection = &offline.connection, .database = service.get()}};
    other.loadNotifications();
    ASSERT_EQ(other.notifications().size(), 2u);
    EXPECT_EQ(other.getUnreadCountForUser("u1"), 0);
    EXPECT_EQ(other.getUnreadCountForUser("u2"), 1);
    EXPECT_TRUE(other.getNotificationsForUser("u1").front().isRead);
}

// Marks read from a list held since another service of the machine deleted
// or added rows: they change the rows as stored, never bring one back.
TEST_F(NotifLocalTest, AMarkFromAStaleListNeitherRevivesADeletedRowNorMissesANewOne) {
    auto& s = make();
    const auto a = s.createNotification(notifTestTicket("u1", "a"));
    const auto b = s.createNotification(notifTestTicket("u1", "b"));
    NotificationService other{{.connection = &offline.connection, .database = service.get()}};
    other.loadNotifications();
    other.deleteNotification(a.id);
    other.deleteNotification(b.id);
    const auto c = other.createNotification(notifTestTicket("u1", "c"));

    // The list of s still holds a, so the id is known and the mark does reach the store, where the
    // row is gone and must not be inserted again.
    s.markAsRead(a.id);
    // s has never seen c. It ends up read only because the mark works on the user's stored rows
    // and not on the rows s remembers.
    s.markAllAsReadForUser("u1");
    const auto stored = service->getNotifications();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, c.id);
    EXPECT_TRUE(stored[0].isRead);
}

// A right that takes away what users did before is announced once, on the
// server machine, to each administrator, naming the point-of-sale users who
// lack it.
TEST_F(NotifLocalTest, TheNewPriceRightIsAnnouncedOnceToEachAdministrator) {
    auto& s = make();
    service->addUser(users::User{.id = "adm", .username = "adm", .firstName = "Ada", .lastName = "Admin",
                                 .isActive = true, .isAdmin = true});
    // The four accounts cover the cases: an administrator to tell, a point-of-sale user without
    // the right, one who has it, and a user with no point-of-sale permission. Only the second
    // should be named.
    service->addUser(users::User{.id = "cai", .username = "cai", .firstName = "Awa", .lastName = "Diallo",
                                 .directPermissions = users::PermissionMap{{"pos", {"paiement_encaisser"}}},
                                 .isActive = true});
    service->addUser(users::User{.id = "chef", .username = "chef", .firstName = "Jean", .lastName = "Kaba",
                                 .directPermissions = users::PermissionMap{{"pos", {ventes::kDroitSaisirPrix}}},
                                 .isActive = true});
    service->addUser(users::User{.id = "compta", .username = "compta", .firstName = "Léa", .lastName = "Compta",
                                 .directPermissions = users::PermissionMap{{"comptabilite", {"consulter"}}},
                                 .isActive = true});
    EXPECT_TRUE(ventes::annoncerDroitSaisirPrix(*service, s));
    const auto annonces = service->getNotifications();
    // Returns true again although nothing is added, so the result does not tell whether an
    // announcement was made; the row count does.
    EXPECT_TRUE(ventes::annoncerDroitSaisirPrix(*service, s));  // the next start: nothing more
    EXPECT_EQ(service->getNotifications().size(), annonces.size());
    std::set<std::string> pour;
    for (const auto& n : annonces) {
        pour.insert(n.userId);
        EXPECT_EQ(n.title, "Nouveau droit : Saisir un prix");
        // The full stop right after the name matters: a second name in the list, such as Jean
        // Kaba, would break the match.
        EXPECT_NE(n.message.find("Utilisateurs qui ne l'ont pas : Awa Diallo."), std::string::npos) << n.message;
    }
    EXPECT_TRUE(pour.contains("adm"));
    for (const char* autre : {"cai", "chef", "compta"}) EXPECT_FALSE(pour.contains(autre)) << autre;
    // The set drops repeated users, so equal sizes mean that nobody received two. The number of
    // administrators is not fixed here; only adm is required.
    EXPECT_EQ(pour.size(), annonces.size()) << "one each";
}

TEST(NotifNoStoreTest, WithoutDatabaseNorConnectionWritesFailAndLoadsKeepTheList) {
    ManualMainLoop loop;
    SiteConnection offline;
    // Built but never initialised, so no database is open and the service turns to the LAN, where
    // there is no connection either.
    IsarDatabaseService notInitialised{{}};
    NotificationService s{{.connection = &offline.connection, .database = &notInitialised}};
    try {
        s.createNotification(notifTestTicket("u1"));
        FAIL() << "la création aurait dû échouer";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), DataRepositoryCore::kNotConnected);
    }
    s.loadNotifications();
    // The failed create stays in memory, and the load, which cannot read, leaves it there instead
    // of emptying the list.
    EXPECT_EQ(s.getUnreadCountForUser("u1"), 1);
}

}  // namespace
}  // namespace tavrin::notifications
