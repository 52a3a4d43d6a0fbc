// A session's life at a site's LAN server, cause by cause, with two tills
// signed in on loopback, each following the server's change feed as the
// application does: the cause ends (or keeps) the session of one till, whose
// next request is refused saying why and whose user is signed out at once
// with that text, while the other till goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_session_causes.h"
#include "core/widgets/screen_load.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using users::PermissionGroup;
using users::PermissionMap;
using users::User;

constexpr const char* kChefPassword = "chef-mdp-9";

User compte(const std::string& id, const std::string& username, std::optional<std::string> groupId) {
    return User{.id = id,
                .username = username,
                .passwordHash = hashPassword("secret"),
                .firstName = username,
                .lastName = "Test",
                .groupId = std::move(groupId),
                .directPermissions = PermissionMap{{"ventes", {"voir"}}}};
}

LanResponse demander(const LanEndpoint& at, const std::string& method, const std::string& path,
                     const std::string& body = {}) {
    return lanRequest(at, method, path, body, 5000ms);
}

// One till: joined by the administrator, its user signed in at it as the
// sign-in page does, its feed followed, its user service told of the end.
struct Poste {
    Poste(const std::string& url, const std::string& username) : machine(url, {"chef", kChefPassword}) {
        LanEndpoint own = *machine.connection.endpoint();
        own.session.clear();
        const LanResponse r =
            demander(own, "POST", "/tavrin_erp/_session", Json{{"username", username}, {"password", "secret"}}.dump());
        const Json answer = Json::parse(r.body, nullptr, false);
        machine.connection.setSession(answer.value("token", ""));
        users.setCurrentUser(User::fromJson(answer.at("user")));
        users.setForcedLogoutHandler([this] { ++signedOut; });
        follow();
    }
    ~Poste() { stopFollowing(); }
    // The feed stops while the test moves the clock by hours (its polls'
    // time-outs would all fire at once), and follows again after.
    void follow() {
        feed = std::make_unique<DataRepositoryFeed>(machine.core, machine.channels);
        feed->start();
    }
    void stopFollowing() {
        if (feed) feed->stop();
        feed.reset();
    }
    LanEndpoint endpoint() const { return *machine.connection.endpoint(); }
    std::string machineId() const {
        return endpoint().userName.substr(std::string_view(LanCredentialCheck::kMachinePrefix).size());
    }

    LanClientMachineInTempDir<> machine;
    users::UserSessionLockService lock{{.preferences = &machine.prefs,
                                        .backend = [] { return std::shared_ptr<users::SessionLeaseBackend>(); },
                                        .worker = [](std::function<void()> work) { work(); },
                                        .connection = &machine.connection}};
    users::UserService users{{.database = &machine.db, .lock = &lock, .connection = &machine.connection}};
    std::unique_ptr<DataRepositoryFeed> feed;
    int signedOut = 0;
};

class LanSessionLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        Dispatcher::setMain(main);
        start();
    }
    void TearDown() override {
        tillA.reset();
        tillB.reset();
        main->drain();
        server.reset();
        main->drain();
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    void start(const std::function<void(IsarDatabaseService&)>& before = {}) {
        tillA.reset();
        tillB.reset();
        server = std::make_unique<LanSiteServer>();
        auto& db = server->db;
        db.addPermissionGroup(PermissionGroup{.id = "g_caisse", .name = "Caisse",
                                              .permissions = PermissionMap{{"pos", {"vendre"}}}});
        User chef{.id = "u_chef", .username = "chef", .passwordHash = hashPassword(kChefPassword), .isAdmin = true};
        db.addUser(chef);
        db.addUser(compte("u_awa", "awa", "g_caisse"));
        db.addUser(compte("u_binta", "binta", std::nullopt));
        db.addUser(compte("u_coumba", "coumba", "g_caisse"));
        if (before) before(db);
        tillA = std::make_unique<Poste>(server->url(), "awa");
        tillB = std::make_unique<Poste>(server->url(), "binta");
        ASSERT_TRUE(tillA->users.currentUser());
        ASSERT_TRUE(tillB->users.currentUser());
    }
    void change(const std::string& id, const std::function<void(User&)>& f) {
        for (auto u : server->db.getUsers())
            if (u.id == id) {
                f(u);
                server->db.updateUser(u);
            }
    }
    // Turns the loop and the main dispatcher, the application clock moving
    // on a little at each turn, until cond holds, at most 20 s.
    bool attendre(const std::function<bool()>& cond) {
        const auto fin = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            main->drain();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() >= fin) return false;
            clock->advance(50ms);
            std::this_thread::sleep_for(5ms);
        }
    }
    LanEndpoint admin() const { return LanEndpoint{server->url(), "chef", kChefPassword}; }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::shared_ptr<ManualDispatcher> main = std::make_shared<ManualDispatcher>();
    std::unique_ptr<LanSiteServer> server;
    std::unique_ptr<Poste> tillA;
    std::unique_ptr<Poste> tillB;
};

TEST_F(LanSessionLifeTest, EachCauseEndsOrKeepsOneTillsSessionSaysWhyAndLeavesTheOtherTill) {
    using C = LanSessionCause;
    struct Row {
        LanSessionCause cause;
        // Run before the tills sign in (the accounts as they stood then).
        std::function<void(IsarDatabaseService&)> before;
        // Does the thing to till A's session.
        std::function<void()> act;
    };
    const std::vector<Row> rows{
        {C::takenOver, {},
         [&] {
             // Awa signs in at a third till.
             const Json j = Json::parse(demander(admin(), "POST", "/tavrin_erp/_machines", R"({"name":"caisse C"})").body);
             const LanEndpoint tillC{server->url(), j.value("user", ""), j.value("secret", "")};
             EXPECT_EQ(demander(tillC, "POST", "/tavrin_erp/_session", R"({"username":"awa","password":"secret"})").status,
                       200);
         }},
        {C::replaced, {},
         [&] {
             LanEndpoint same = tillA->endpoint();
             same.session.clear();
             EXPECT_EQ(demander(same, "POST", "/tavrin_erp/_session", R"({"username":"coumba","password":"secret"})").status,
                       200);
         }},
        {C::passwordChanged, {}, [&] { change("u_awa", [](User& u) { u.passwordHash = hashPassword("autre"); }); }},
        {C::rightsChanged, {},
         [&] { change("u_awa", [](User& u) { u.directPermissions = PermissionMap{{"ventes", {"voir", "annuler"}}}; }); }},
        {C::rightsChanged, {},
         [&] { change("u_awa", [](User& u) { u.isAdmin = true; }); }},
        {C::rightsChanged, {},
         [&] {
             // Her group's rights; Binta is in no group.
             server->db.updatePermissionGroup(PermissionGroup{
                 .id = "g_caisse", .name = "Caisse", .permissions = PermissionMap{{"pos", {"vendre", "rembourser"}}}});
         }},
        {C::deactivated, {}, [&] { change("u_awa", [](User& u) { u.isActive = false; }); }},
        {C::idle, {},
         [&] {
             // Nobody touches till A; till B's user works an hour before the end.
             for (Poste* p : {tillA.get(), tillB.get()}) p->stopFollowing();
             clock->advance(11h);
             EXPECT_EQ(demander(tillB->endpoint(), "GET", "/tavrin_erp/col:notifications.json").status, 200);
             clock->advance(1h + 1min);
             for (Poste* p : {tillA.get(), tillB.get()}) p->follow();
         }},
        {C::signedOut, {},
         [&] { EXPECT_EQ(demander(tillA->endpoint(), "DELETE", "/tavrin_erp/_session").status, 200); }},
        {C::hashUpgraded, {},
         [&] {
             // A new version hashes at another cost: her next sign-in, on the
             // server machine's own screen, stores the same password anew.
             std::string hashBefore;
             for (const auto& u : server->db.getUsers())
                 if (u.id == "u_awa") hashBefore = u.passwordHash;
             const PasswordHashCost cost = passwordHashCost();
             setPasswordHashCost(cost == PasswordHashCost::interactive ? PasswordHashCost::minimalForTests
                                                                       : PasswordHashCost::interactive);
             ASSERT_TRUE(passwordNeedsRehash(hashBefore));
             const auto [local, password] = server->server->localCredential();
             const int status = demander(LanEndpoint{server->url(), local, password}, "POST", "/tavrin_erp/_session",
                                         R"({"username":"awa","password":"secret"})")
                                    .status;
             setPasswordHashCost(cost);
             EXPECT_EQ(status, 200);
             for (const auto& u : server->db.getUsers())
                 if (u.id == "u_awa") EXPECT_NE(u.passwordHash, hashBefore) << "stored anew";
         }},
        {C::restarted, {},
         [&] {
             for (Poste* p : {tillA.get(), tillB.get()}) p->stopFollowing();
             server->stopMachine();
             server->startMachineAgain();
             for (Poste* p : {tillA.get(), tillB.get()}) p->follow();
         }},
    };
    for (const auto& row : rows) {
        const LanSessionCauseRow& cause = lanSessionCause(row.cause);
        SCOPED_TRACE(cause.key);
        start(row.before);
        const LanEndpoint before = tillA->endpoint();
        ASSERT_FALSE(before.session.empty());
        const auto at = std::chrono::steady_clock::now();
        row.act();
        if (cause.ends) {
            EXPECT_TRUE(attendre([&] { return !tillA->users.currentUser(); })) << "till A signs out by itself";
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at).count();
            RecordProperty(std::string("signOutMs_") + cause.key, static_cast<int>(ms));
            EXPECT_EQ(tillA->signedOut, 1);
            EXPECT_EQ(tillA->users.forcedLogoutReason(), cause.text);
            EXPECT_FALSE(tillA->machine.connection.hasSession());
            // Its session's next request, whatever it asks, hears why.
            for (const char* path : {"/tavrin_erp/col:notifications.json", "/tavrin_erp/_changes", "/tavrin_erp/_meta"}) {
                const LanResponse told = demander(before, "GET", path);
                EXPECT_EQ(told.status, 403) << path;
                const Json answer = Json::parse(told.body, nullptr, false);
                EXPECT_EQ(answer.value("error", ""), "session_required") << path;
                EXPECT_TRUE(answer.value("sessionEnded", false)) << path;
                EXPECT_EQ(answer.value("reason", ""), cause.text) << path;
            }
        } else {
            // The session stands: the till goes on as before.
            EXPECT_TRUE(attendre([&] {
                return demander(before, "GET", "/tavrin_erp/col:notifications.json").status == 200;
            }));
            EXPECT_TRUE(tillA->users.currentUser());
            EXPECT_EQ(tillA->signedOut, 0);
        }
        EXPECT_TRUE(tillB->users.currentUser()) << "the other till is untouched";
        EXPECT_EQ(tillB->signedOut, 0);
        EXPECT_EQ(demander(tillB->endpoint(), "GET", "/tavrin_erp/col:notifications.json").status, 200);
    }
}

// The server keeps why it ended a session across its restarts: a till that
// comes back after one hears the cause, not that its session is unknown.
TEST_F(LanSessionLifeTest, WhyASessionEndedOutlivesARestartOfTheServer) {
    const LanEndpoint before = tillA->endpoint();
    tillA->stopFollowing();
    change("u_awa", [](User& u) { u.isActive = false; });
    server->stopMachine();
    server->startMachineAgain();
    const LanResponse told = demander(before, "GET", "/tavrin_erp/_session");
    EXPECT_EQ(told.status, 403);
    EXPECT_EQ(Json::parse(told.body, nullptr, false).value("reason", ""),
              lanSessionCause(LanSessionCause::deactivated).text);
}

// A till left on the counter while another machine sells: what its screens
// reload by themselves (a load started by their listener on the feed's
// refresh counter, as after each change announced) is the machine's doing,
// so its session reaches its idle end; a click on one of its buttons is its
// user's, and keeps the session from ending for another idle limit.
TEST_F(LanSessionLifeTest, ATillsOwnReloadsLeaveItsSessionToEndIdleWhileAClickKeepsIt) {
    for (Poste* p : {tillA.get(), tillB.get()}) p->stopFollowing();
    // Till A's screen: it reloads on the refresh counter and on its button.
    QWidget screen;
    ScreenLoad load(&screen);
    std::atomic<int> status{0};
    const auto read = [&] {
        load.start([endpoint = tillA->endpoint(), &status]() -> std::function<void()> {
            status = demander(endpoint, "GET", "/tavrin_erp/col:articles.json").status;
            return {};
        });
    };
    QPushButton reloadButton(&screen);
    QObject::connect(&reloadButton, &QPushButton::clicked, read);
    auto announcer = std::make_unique<DataRepositoryFeed>(tillA->machine.core, tillA->machine.channels);
    const Subscription watch = announcer->refreshCounter().listen([&](const int&) { read(); });
    const auto settle = [&] {
        main->drain();
        ScreenLoad::waitForTests();
        return status.exchange(0);
    };
    const auto changeAnnounced = [&] {
        announcer->notifyRefresh();
        clock->advance(1s);  // its debounce
        return settle();
    };
    const auto click = [&] {
        reloadButton.click();
        return settle();
    };
    const auto tillBSells = [&] {
        EXPECT_EQ(demander(tillB->endpoint(), "GET", "/tavrin_erp/col:notifications.json").status, 200);
    };

    for (int halfHour = 0; halfHour < 23; ++halfHour) {
        clock->advance(27min);
        tillBSells();
        clock->advance(3min);  // till A's screens reload after the change, nobody at it
        EXPECT_EQ(changeAnnounced(), 200) << halfHour;
    }
    clock->advance(20min);
    EXPECT_EQ(click(), 200) << "11 h 50 without its user: the session still stands";
    for (int hour = 0; hour < 11; ++hour) {
        clock->advance(1h);
        tillBSells();
        EXPECT_EQ(changeAnnounced(), 200) << hour << " h after the click";
    }
    clock->advance(1h + 10min);
    tillBSells();
    EXPECT_EQ(changeAnnounced(), 403) << "12 h 10 after the click, reloads only since";
    EXPECT_TRUE(attendre([&] { return !tillA->users.currentUser(); }));
    EXPECT_EQ(tillA->users.forcedLogoutReason(), lanSessionCause(LanSessionCause::idle).text);
    tillBSells();
    announcer.reset();
}

// Another device takes the user's lease while a screen is shown: the
// sign-out's round trips (the lease's release, the end of the session at the
// server) leave from a worker, never from the screens' thread (the tests'
// guard fails any LAN call made there), and only once they are done do the
// screens close and the sign-in show.
TEST_F(LanSessionLifeTest, ASignOutForcedByAnotherDeviceEndsTheSessionOffTheScreensThread) {
    QWidget shown;
    shown.show();
    const LanEndpoint before = tillA->endpoint();
    struct Seen {
        bool signedIn = true;
        bool session = true;
    };
    std::optional<Seen> whenShown;
    tillA->users.setForcedLogoutHandler([&] {
        whenShown = Seen{.signedIn = tillA->users.currentUser().has_value(),
                         .session = tillA->machine.connection.hasSession()};
    });
    tillA->lock.forcedLogout().set(std::string("u_awa"));
    EXPECT_TRUE(attendre([&] { return whenShown.has_value(); }));
    ASSERT_TRUE(whenShown);
    EXPECT_FALSE(whenShown->signedIn);
    EXPECT_FALSE(whenShown->session) << "the session ended before the sign-in showed";
    EXPECT_EQ(tillA->users.forcedLogoutReason(), lanSessionCause(LanSessionCause::takenOver).text);
    EXPECT_FALSE(tillA->lock.forcedLogout().value());
    EXPECT_NE(offGuiThread([&] { return demander(before, "GET", "/tavrin_erp/col:notifications.json").status; }), 200)
        << "the server ended the session";
}

}  // namespace
}  // namespace tavrin::testing
