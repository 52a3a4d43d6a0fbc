// The documents a joined machine still writes whole, over real HTTP: what
// is stored is what the user signed in at it may do, whatever the body says.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/audit/audit_entry.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/ids.h"
#include "lan_site_machines.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using notifications::AppNotification;
using notifications::NotificationType;

users::User writerAccount(const std::string& id, const std::string& username, const std::string& first,
                          bool admin = false) {
    return users::User{.id = id,
                       .username = username,
                       .passwordHash = hashPassword("secret"),
                       .firstName = first,
                       .lastName = "Diop",
                       .isAdmin = admin};
}

Json writerPost(const LanEndpoint& e, const std::string& path, const Json& body) {
    const LanResponse r = lanRequest(e, "POST", path, body.dump(), 5000ms);
    return r.status == 200 ? Json::parse(r.body) : Json();
}

// A server machine with two cashiers and a manager, and a till joined by
// the manager at which Awa is signed in.
class JoinedMachineWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& u : {writerAccount("u_gerant", "gerant", "Gérant", true),
                              writerAccount("u_awa", "awa", "Awa"), writerAccount("u_binta", "binta", "Binta")})
            site.db.addUser(u);
        const Json joined = writerPost(LanEndpoint{site.url(), "gerant", "secret"}, "/tavrin_erp/_machines",
                                       Json{{"name", "caisse 2"}});
        ASSERT_TRUE(joined.is_object());
        machine = LanEndpoint{site.url(), joined.value("user", ""), joined.value("secret", "")};
        till = machine;
        till.session = signIn("awa").value_or("");
        ASSERT_FALSE(till.session.empty());
    }
    std::optional<std::string> signIn(const std::string& username, const std::string& password = "secret") {
        const Json a = writerPost(machine, "/tavrin_erp/_session", Json{{"username", username}, {"password", password}});
        if (!a.is_object()) return std::nullopt;
        return a.value("token", "");
    }
    // The document as the till reads it, changed, written back at its revision.
    LanResponse rewrite(const LanEndpoint& e, const std::string& file, const std::string& key,
                        const std::function<void(Json&)>& change) {
        Json doc = Json::parse(lanRequest(e, "GET", "/tavrin_erp/col:" + file, "", 5000ms).body);
        change(doc[key]);
        return lanRequest(e, "PUT", "/tavrin_erp/col:" + file, doc.dump(), 5000ms);
    }
    static std::string reasonOf(const LanResponse& r) {
        const Json a = Json::parse(r.body, nullptr, false);
        return a.is_object() ? a.value("reason", "") : "";
    }
    std::vector<AuditEntry> journal(const std::string& action) {
        std::vector<AuditEntry> out;
        for (auto& e : site.db.getAuditLogs(1000))
            if (e.actionKey == action) out.push_back(std::move(e));
        return out;
    }

    testing::LanSiteServer site;
    LanEndpoint machine;
    LanEndpoint till;
};

AppNotification writerNotice(const std::string& id, const std::string& userId) {
    return AppNotification{.id = id,
                           .type = NotificationType::newMessage,
                           .title = "Message de Binta Diop",
                           .message = "bonjour",
                           .userId = userId,
                           .createdAt = DateTime::now(),
                           .metadata = Json{{"senderId", "u_binta"}, {"conversationId", "c1"}}};
}

Json* writerFind(Json& list, const std::string& id) {
    for (auto& n : list)
        if (n.value("id", "") == id) return &n;
    return nullptr;
}

TEST_F(JoinedMachineWritesTest, ANotificationIsReadOrClearedByItsRecipientOnly) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        int status;
        std::function<void(const std::vector<AppNotification>&)> stored;
    };
    const auto byId = [](const std::vector<AppNotification>& all, const std::string& id) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const auto& n) { return n.id == id; });
        return it == all.end() ? std::optional<AppNotification>() : *it;
    };
    const std::vector<Case> cases{
        {"her own marked read", [](Json& l) { (*writerFind(l, "n_awa"))["isRead"] = true; }, 200,
         [&](const auto& all) { EXPECT_TRUE(byId(all, "n_awa")->isRead); }},
        {"her own cleared", [](Json& l) { l.erase(l.begin() + (writerFind(l, "n_awa") - &l[0])); }, 200,
         [&](const auto& all) { EXPECT_FALSE(byId(all, "n_awa")); }},
        {"another's marked read", [](Json& l) { (*writerFind(l, "n_binta"))["isRead"] = true; }, 403, {}},
        {"another's cleared", [](Json& l) { l.erase(l.begin() + (writerFind(l, "n_binta") - &l[0])); }, 403, {}},
        {"her own rewritten", [](Json& l) { (*writerFind(l, "n_awa"))["title"] = "autre"; }, 403, {}},
        {"her own given to another", [](Json& l) { (*writerFind(l, "n_awa"))["userId"] = "u_binta"; }, 403, {}},
        {"a new one sent in another's name",
         [](Json& l) { l.push_back(writerNotice("n_new", "u_gerant").toJson()); }, 200,
         [&](const auto& all) {
             const auto n = byId(all, "n_new");
             ASSERT_TRUE(n);
             EXPECT_EQ(n->userId, "u_gerant") << "its recipient stands";
             EXPECT_EQ(n->metadata->value("senderId", ""), "u_awa");
             EXPECT_EQ(n->title, "Message de Awa Diop");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& n : site.db.getNotifications()) site.db.deleteNotification(n.id);
        site.db.addNotification(writerNotice("n_awa", "u_awa"));
        site.db.addNotification(writerNotice("n_binta", "u_binta"));
        const auto before = site.db.getNotifications();
        const LanResponse r = rewrite(till, "notifications.json", "notifications", c.change);
        EXPECT_EQ(r.status, c.status) << r.body;
        const auto after = site.db.getNotifications();
        if (c.stored) c.stored(after);
        if (c.status == 403) {
            EXPECT_NE(reasonOf(r).find("destinataire"), std::string::npos) << r.body;
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].toJson(), before[i].toJson());
        }
    }
}

// The bell of a till, as it runs: its reads and writes of the whole list
// pass for the user's own notices beside everyone else's.
TEST_F(JoinedMachineWritesTest, TheTillsBellMarksAndClearsItsUsersNotices) {
    site.db.addNotification(writerNotice("n_awa", "u_awa"));
    site.db.addNotification(writerNotice("n_awa2", "u_awa"));
    site.db.addNotification(writerNotice("n_binta", "u_binta"));
    Preferences prefs{site.dir.file("till.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ASSERT_TRUE(connection.connect(site.url(), machine.userName, machine.password));
    connection.setSession(till.session);
    notifications::NotificationService bell({.connection = &connection, .timeout = 5000ms});
    bell.loadNotifications();
    ASSERT_EQ(bell.getUnreadCountForUser("u_awa"), 2);
    bell.markAsRead("n_awa");
    bell.deleteNotification("n_awa2");
    bell.createNotification({.userId = "u_binta", .title = "Lead assigné", .message = "m"});
    const auto stored = site.db.getNotifications();
    EXPECT_EQ(stored.size(), 3u);
    for (const auto& n : stored) {
        if (n.id == "n_awa") EXPECT_TRUE(n.isRead);
        if (n.id == "n_binta") EXPECT_FALSE(n.isRead);
        EXPECT_NE(n.id, "n_awa2");
    }
    // Binta's notice is not Awa's to read.
    EXPECT_THROW(bell.markAllAsReadForUser("u_binta"), std::exception);
    for (const auto& n : site.db.getNotifications())
        if (n.userId == "u_binta") EXPECT_FALSE(n.isRead) << n.id;
}

TEST_F(JoinedMachineWritesTest, AJournalEntryIsTheSignedInUsersAndASentMessageStaysAsSent) {
    AuditEntry forged{.id = "a1", .module = "ventes", .actionKey = "remise", .actionLabel = "Remise",
                      .collection = "ventes", .recordId = "v1", .userId = "u_binta", .userName = "Binta Diop",
                      .timestamp = DateTime::nowUtc()};
    const Json entries{{"audit_logs", Json::array({forged.toJson()})}};
    ASSERT_EQ(lanRequest(till, "PUT", "/tavrin_erp/col:audit_logs.json", entries.dump(), 5000ms).status, 200);
    const auto stored = journal("remise");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].userId, "u_awa");
    EXPECT_EQ(stored[0].userName, "Awa Diop");
    // What the till journals as the system's own stays the system's; any
    // other entry claiming the system is the signed-in user's.
    for (const auto& [key, system] : {std::pair{"session_lock_acquired", true}, std::pair{"login_failed", true},
                                      std::pair{"remise_systeme", false}}) {
        SCOPED_TRACE(key);
        AuditEntry own = AuditEntry::system({.id = std::string("s-") + key, .module = "auth", .actionKey = key,
                                             .collection = "users", .recordId = "u_awa",
                                             .timestamp = DateTime::nowUtc()});
        const Json body{{"audit_logs", Json::array({own.toJson()})}};
        ASSERT_EQ(lanRequest(till, "PUT", "/tavrin_erp/col:audit_logs.json", body.dump(), 5000ms).status, 200);
        const auto kept = journal(key);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].isSystemAction(), system);
        EXPECT_EQ(kept[0].userName, system ? std::string(AuditEntry::kSystemUserName) : "Awa Diop");
    }

    site.db.addMessage({.id = "msg-1", .clientId = "c1", .contenu = "Bienvenue", .dateEnvoi = DateTime::now()});
    const auto messages = [&] { return site.db.getMessages(); };
    EXPECT_EQ(rewrite(till, "messages.json", "messages", [](Json& l) {
                  l.push_back(clients::Message{.id = "msg-2", .clientId = "c1", .contenu = "Promo",
                                               .dateEnvoi = DateTime::now()}.toJson());
              }).status,
              200);
    EXPECT_EQ(messages().size(), 2u);
    for (const auto& change : std::vector<std::function<void(Json&)>>{
             [](Json& l) { (*writerFind(l, "msg-1"))["contenu"] = "Autre texte"; },
             [](Json& l) { l.erase(l.begin()); }}) {
        const LanResponse r = rewrite(till, "messages.json", "messages", change);
        EXPECT_EQ(r.status, 403);
        EXPECT_NE(reasonOf(r).find("tel qu'il a été envoyé"), std::string::npos) << r.body;
    }
    ASSERT_EQ(messages().size(), 2u);
    for (const auto& m : messages())
        if (m.id == "msg-1") EXPECT_EQ(m.contenu, "Bienvenue");

    // The server machine's own screens name their user themselves.
    const auto [local, password] = site.server->localCredential();
    forged.id = "a2";
    const Json own{{"audit_logs", Json::array({forged.toJson()})}};
    ASSERT_EQ(lanRequest(LanEndpoint{site.url(), local, password}, "PUT", "/tavrin_erp/col:audit_logs.json",
                         own.dump(), 5000ms)
                  .status,
              200);
    EXPECT_EQ(journal("remise").size(), 2u);
    for (const auto& e : journal("remise"))
        if (e.id == "a2") EXPECT_EQ(e.userId, "u_binta");
}

// No user signed in, a session ended, a user made inactive: the machine's
// credential alone writes none of the three.
TEST_F(JoinedMachineWritesTest, WithoutALiveSessionNothingIsWritten) {
    const AuditEntry entry{.id = "a1", .module = "auth", .actionKey = "x", .collection = "users", .recordId = "u",
                           .userId = "u_awa", .timestamp = DateTime::nowUtc()};
    const Json bodies[] = {Json{{"audit_logs", Json::array({entry.toJson()})}},
                           Json{{"notifications", Json::array({writerNotice("n1", "u_awa").toJson()})}},
                           Json{{"messages", Json::array({clients::Message{.id = "m1", .clientId = "c"}.toJson()})}}};
    const char* files[] = {"audit_logs.json", "notifications.json", "messages.json"};
    LanEndpoint ended = machine;
    ended.session = signIn("binta").value_or("");
    lanRequest(ended, "DELETE", "/tavrin_erp/_session", "", 5000ms);
    auto inactive = site.db.getUsers();
    for (auto& u : inactive)
        if (u.id == "u_awa") {
            u.isActive = false;
            site.db.updateUser(u);
        }
    for (const auto& [who, endpoint, error] : {std::tuple{"nobody", machine, "session_required"},
                                               std::tuple{"signed out", ended, "session_required"},
                                               std::tuple{"made inactive", till, "session_required"}}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(who) + " " + files[i]);
            const LanResponse r =
                lanRequest(endpoint, "PUT", std::string("/tavrin_erp/col:") + files[i], bodies[i].dump(), 5000ms);
            EXPECT_EQ(r.status, 403);
            EXPECT_EQ(Json::parse(r.body).value("error", ""), error);
        }
    }
    EXPECT_TRUE(journal("x").empty());
    EXPECT_TRUE(site.db.getNotifications().empty());
    EXPECT_TRUE(site.db.getMessages().empty());
}

// What a sign-in screen did before anyone was signed in, and the sign-out
// after which the till acts for nobody, are journaled by the server.
TEST_F(JoinedMachineWritesTest, TheServerJournalsRefusedSignInsResetsAndSignOutsOfItsMachines) {
    EXPECT_FALSE(signIn("binta", "faux"));
    const auto failed = journal("login_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].recordId, "binta");
    EXPECT_TRUE(failed[0].isSystemAction());
    EXPECT_EQ(failed[0].machineName, "caisse 2");

    users::registerUserAccountLanOperations(LanOperationRegistry::instance());
    for (auto u : site.db.getUsers())
        if (u.id == "u_binta") {
            u.email = "binta@exemple.fr";
            u.resetToken = sha256Hex("code-1");
            u.resetTokenExpiry = DateTime::nowUtc().add(std::chrono::hours(1));
            site.db.updateUser(u);
        }
    const LanResponse reset = lanRequest(
        machine, "POST", std::string("/tavrin_erp/_operation/") + users::kOpReinitialiserMotDePasse,
        Json{{"key", "r1"}, {"args", {{"email", "binta@exemple.fr"}, {"code", "code-1"}, {"password", "neuf"}}}}.dump(),
        5000ms);
    ASSERT_EQ(reset.status, 200) << reset.body;
    const auto resets = journal("password_reset_completed");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].recordId, "u_binta");
    EXPECT_TRUE(resets[0].isSystemAction());

    ASSERT_EQ(lanRequest(till, "DELETE", "/tavrin_erp/_session", "", 5000ms).status, 200);
    const auto out = journal("logout");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].userId, "u_awa");
    EXPECT_EQ(out[0].recordId, "u_awa");
    EXPECT_EQ(out[0].machineName, "caisse 2");
    lanRequest(till, "DELETE", "/tavrin_erp/_session", "", 5000ms);
    EXPECT_EQ(journal("logout").size(), 1u) << "a session ends once";
}

// Signing out at a till: the lease's release is journaled (the system's
// entry, about the user) while the session still stands, then the session
// ends and the server journals the sign-out; nothing of it is lost to a
// refused write.
TEST_F(JoinedMachineWritesTest, ASignOutAtATillJournalsTheLeasesReleaseThenEndsTheSession) {
    testing::LanClientMachine<> poste(site.url(), {"gerant", "secret"}, site.dir.path() / "poste");
    ASSERT_TRUE(poste.connected);
    ASSERT_TRUE(poste.connection.hasSession());
    AuditService audit({.database = &poste.db, .machineName = [] { return std::string("caisse 3"); }});
    const auto immediate = Dispatcher::immediate();
    users::UserSessionLockService lock({.preferences = &poste.prefs,
                                        .backend = [&]() -> std::shared_ptr<users::SessionLeaseBackend> {
                                            return std::make_shared<users::LanSessionLeaseBackend>(poste.connection);
                                        },
                                        .audit = &audit,
                                        .worker = [](std::function<void()> work) { work(); },
                                        .mainDispatcher = immediate.get()});
    users::UserService account({.database = &poste.db, .lock = &lock, .audit = &audit, .connection = &poste.connection});
    ASSERT_TRUE(lock.tryLock("u_gerant"));
    for (const auto& u : site.db.getUsers())
        if (u.id == "u_gerant") account.setCurrentUser(u);
    account.logout();
    EXPECT_FALSE(poste.connection.hasSession());
    const auto released = journal("session_lock_released");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_TRUE(released[0].isSystemAction());
    EXPECT_EQ(released[0].recordId, "u_gerant");
    const auto out = journal("logout");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].userId, "u_gerant");
    AuditService::clearIdentity();
}

}  // namespace
}  // namespace tavrin
