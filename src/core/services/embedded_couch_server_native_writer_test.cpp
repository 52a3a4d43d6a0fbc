// The documents a joined machine still writes whole, over real HTTP: what
// is stored is what the user signed in at it may do, whatever the body says.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "core/audit/audit_entry.h"
#include "core/audit/audit_service.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "features/clients/models/message.h"
#include "features/crm/leads/models/lead.h"
#include "features/conversation/models/internal_conversation.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/personnel/models/personnel.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/build_info.h"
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

// A join or a sign-in checks a password, slow by design: the bound only
// ends a request that never comes back.
Json writerPost(const LanEndpoint& e, const std::string& path, const Json& body) {
    const LanResponse r = lanRequest(e, "POST", path, body.dump(), 60000ms);
    return r.status == 200 ? Json::parse(r.body) : Json();
}

// A request as a machine of another version makes it: its version given in
// the header (none for an earlier version, which gives none).
LanResponse writerRawRequest(const LanEndpoint& e, const std::string& method, const std::string& path,
                             const std::string& body, const std::optional<std::string>& version) {
    httplib::Client client(e.baseUrl);
    client.set_read_timeout(60s);
    httplib::Headers headers{{"Authorization", lanAuthorizationHeader(e.userName, e.password)}};
    if (!e.session.empty()) headers.emplace(kLanSessionHeader, e.session);
    if (version) headers.emplace(kLanVersionHeader, *version);
    const auto r = method == "GET" ? client.Get(path, headers) : client.Post(path, headers, body, "application/json");
    return r ? LanResponse{r->status, r->body} : LanResponse{};
}

// A server machine with two cashiers and a manager, and a till joined by
// the manager at which Awa is signed in.
class JoinedMachineWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Awa is a cashier with no module of her own; Binta edits the
        // catalogue and writes to clients.
        auto binta = writerAccount("u_binta", "binta", "Binta");
        binta.directPermissions = users::PermissionMap{{"catalogue", {"gerer_articles"}},
                                                       {"clients", {"envoyer_message"}}};
        for (const auto& u : {writerAccount("u_gerant", "gerant", "Gérant", true),
                              writerAccount("u_awa", "awa", "Awa"), binta})
            site.db.addUser(u);
        machine = joinMachine("caisse 2");
        till = machine;
        till.session = signIn("awa").value_or("");
        ASSERT_FALSE(till.session.empty());
    }
    LanEndpoint joinMachine(const std::string& name) {
        const Json joined =
            writerPost(LanEndpoint{site.url(), "gerant", "secret"}, "/tavrin_erp/_machines", Json{{"name", name}});
        EXPECT_TRUE(joined.is_object());
        return LanEndpoint{site.url(), joined.value("user", ""), joined.value("secret", "")};
    }
    std::optional<std::string> signIn(const std::string& username, const std::string& password = "secret",
                                      std::optional<LanEndpoint> at = std::nullopt) {
        const Json a = writerPost(at.value_or(machine), "/tavrin_erp/_session",
                                  Json{{"username", username}, {"password", password}});
        if (!a.is_object()) return std::nullopt;
        return a.value("token", "");
    }
    // A user signed in at the given machine, else at a till of her own (Awa
    // at the one of the set-up): a till holds one session.
    LanEndpoint signedIn(const std::string& username, std::optional<LanEndpoint> at = std::nullopt) {
        if (!at && username != "awa") {
            auto own = tills.find(username);
            if (own == tills.end()) own = tills.emplace(username, joinMachine("caisse " + username)).first;
            at = own->second;
        }
        LanEndpoint e = at.value_or(machine);
        e.session = signIn(username, "secret", e).value_or("");
        EXPECT_FALSE(e.session.empty()) << username;
        return e;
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
    std::map<std::string, LanEndpoint> tills;
    LanEndpoint till;
};

AppNotification writerNotice(const std::string& id, const std::string& userId) {
    return AppNotification{.id = id,
                           .type = NotificationType::newMessage,
                           .title = "Message de Binta Diop",
                           .message = "bonjour",
                           .targetId = "c1",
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
        // The till never reads Binta's notice: leaving it out removes nothing.
        {"another's left out", [](Json& l) { EXPECT_EQ(writerFind(l, "n_binta"), nullptr); }, 200,
         [&](const auto& all) { EXPECT_TRUE(byId(all, "n_binta")); }},
        {"another's sent back marked read",
         [](Json& l) {
             auto n = writerNotice("n_binta", "u_binta").toJson();
             n["isRead"] = true;
             l.push_back(n);
         },
         403, {}},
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
        {"a chat notice without metadata",
         [](Json& l) {
             auto n = writerNotice("n_bare", "u_gerant");
             n.title = "Message de Gérant Diop";
             n.metadata.reset();
             l.push_back(n.toJson());
         },
         200,
         [&](const auto& all) {
             const auto n = byId(all, "n_bare");
             ASSERT_TRUE(n);
             EXPECT_EQ(n->title, "Message de Awa Diop");
             ASSERT_TRUE(n->metadata);
             EXPECT_EQ(n->metadata->value("senderId", ""), "u_awa");
         }},
    };
    // A chat's notice goes between the conversation's participants.
    site.db.addConversation({.id = "c1", .participantIds = {"u_awa", "u_gerant"}, .createdAt = DateTime::nowUtc(),
                             .updatedAt = DateTime::nowUtc()});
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

// What a till adds to the documents it writes whole carries the server's
// dates, state and sender, or is refused whole: a notice of the server's
// own type or to nobody, a client message in a state a right guards.
TEST_F(JoinedMachineWritesTest, ANewNoticeOrClientMessageTakesTheServersDatesStateAndSender) {
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime before = DateTime::nowUtc().add(-std::chrono::seconds(5));
    const LanEndpoint binta = signedIn("binta");
    site.db.addConversation({.id = "c1", .participantIds = {"u_awa", "u_gerant"}, .createdAt = DateTime::nowUtc(),
                             .updatedAt = DateTime::nowUtc()});
    const auto notice = [&](const std::string& id, NotificationType type, const std::string& to) {
        return AppNotification{.id = id, .type = type, .title = "Payez ici : votre mot de passe a expiré",
                               .message = "Ticket T-1", .targetId = "c1", .userId = to, .isRead = true,
                               .createdAt = old, .metadata = Json::object()}
            .toJson();
    };
    const auto message = [&](const std::string& id, clients::MessageStatut statut) {
        return clients::Message{.id = id, .clientId = "c1", .contenu = "Promo", .statut = statut,
                                .dateEnvoi = old, .dateLecture = old}
            .toJson();
    };
    const auto storedNotice = [&](const std::string& id) {
        for (auto& n : site.db.getNotifications())
            if (n.id == id) return n;
        ADD_FAILURE() << id << " not stored";
        return AppNotification{};
    };
    const auto storedMessage = [&](const std::string& id) {
        for (auto& m : site.db.getMessages())
            if (m.id == id) return m;
        ADD_FAILURE() << id << " not stored";
        return clients::Message{};
    };
    using clients::MessageStatut;
    struct Case {
        const char* what;
        const LanEndpoint* at;
        bool notice;
        Json record;
        const char* refused;  // nullptr: stored, then checked
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"a chat notice of 2020, read, titled by the till", &till, true,
         notice("n_ticket", NotificationType::newMessage, "u_gerant"), nullptr,
         [&] {
             const auto n = storedNotice("n_ticket");
             EXPECT_FALSE(n.createdAt.isBefore(before)) << n.createdAt.toIso8601String();
             EXPECT_FALSE(n.isRead);
             EXPECT_EQ(n.title, "Message de Awa Diop");
             EXPECT_EQ(n.message, "Ticket T-1") << "its text is the sender's";
             ASSERT_TRUE(n.metadata);
             EXPECT_EQ(n.metadata->value("senderId", ""), "u_awa");
         }},
        // The copy a till keeps of a notice it sent (its own date, title and
        // metadata), written again: kept as stored; sent read, refused.
        {"that notice sent again, read", &till, true, notice("n_ticket", NotificationType::newMessage, "u_gerant"),
         "destinataire", {}},
        {"that notice sent again unread, as the bell sends one", &till, true,
         [&] {
             Json n = notice("n_ticket", NotificationType::newMessage, "u_gerant");
             n["isRead"] = false;
             return n;
         }(),
         nullptr,
         [&] {
             const auto n = storedNotice("n_ticket");
             EXPECT_FALSE(n.createdAt.isBefore(before));
             EXPECT_EQ(n.title, "Message de Awa Diop");
             EXPECT_FALSE(n.isRead);
         }},
        {"the books' own notice", &till, true, notice("n_books", NotificationType::ecritureEnAttente, "u_gerant"),
         "celle du serveur", {}},
        {"a notice to nobody stored", &till, true, notice("n_nobody", NotificationType::leadAssigned, "u_personne"),
         "destinataire", {}},
        {"a message read, without the right", &till, false, message("m_read", MessageStatut::lu), "permission", {}},
        {"a message in error, without the right", &till, false, message("m_error", MessageStatut::erreur),
         "permission", {}},
        {"a message read, with the right", &binta, false, message("m_read", MessageStatut::lu), "lecture", {}},
        {"a message in error of 2020, with the right", &binta, false, message("m_error", MessageStatut::erreur),
         nullptr,
         [&] {
             const auto m = storedMessage("m_error");
             EXPECT_EQ(m.statut, MessageStatut::erreur);
             EXPECT_FALSE(m.dateEnvoi.isBefore(before)) << m.dateEnvoi.toIso8601String();
             EXPECT_FALSE(m.dateLecture);
         }},
        {"a message sent, read in 2020", &binta, false, message("m_sent", MessageStatut::envoye), nullptr,
         [&] {
             const auto m = storedMessage("m_sent");
             EXPECT_FALSE(m.dateEnvoi.isBefore(before)) << m.dateEnvoi.toIso8601String();
             EXPECT_FALSE(m.dateLecture);
         }},
        {"that message sent again as the till recorded it", &binta, false, message("m_sent", MessageStatut::envoye),
         nullptr,
         [&] {
             const auto m = storedMessage("m_sent");
             EXPECT_FALSE(m.dateEnvoi.isBefore(before));
             EXPECT_FALSE(m.dateLecture);
         }},
        {"that message sent again with another text", &binta, false,
         [&] {
             Json m = message("m_sent", MessageStatut::envoye);
             m["contenu"] = "Autre";
             return m;
         }(),
         "tel qu'il a été envoyé", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto noticesBefore = site.db.getNotifications().size();
        const auto messagesBefore = site.db.getMessages().size();
        // Added, or over the copy the till read under its id.
        const LanResponse r = rewrite(*c.at, c.notice ? "notifications.json" : "messages.json",
                                      c.notice ? "notifications" : "messages", [&](Json& l) {
                                          if (Json* read = writerFind(l, c.record.value("id", "")))
                                              *read = c.record;
                                          else
                                              l.push_back(c.record);
                                      });
        if (c.refused) {
            EXPECT_EQ(r.status, 403) << r.body;
            EXPECT_NE(reasonOf(r).find(c.refused), std::string::npos) << r.body;
            EXPECT_EQ(site.db.getNotifications().size(), noticesBefore);
            EXPECT_EQ(site.db.getMessages().size(), messagesBefore);
        } else {
            EXPECT_EQ(r.status, 200) << r.body;
            c.check();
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
    site.db.addConversation({.id = "c1", .participantIds = {"u_awa", "u_binta"}, .createdAt = DateTime::nowUtc(),
                             .updatedAt = DateTime::nowUtc()});
    bell.createNotification(
        {.userId = "u_binta", .type = NotificationType::newMessage, .title = "Message", .message = "m", .targetId = "c1"});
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
    // Its date and machine are the server's, whatever the till wrote.
    AuditEntry forged{.id = "a1", .module = "ventes", .actionKey = "remise", .actionLabel = "Remise",
                      .collection = "ventes", .recordId = "v1", .userId = "u_binta", .userName = "Binta Diop",
                      .timestamp = DateTime::utc(2025, 1, 2, 3, 4, 5), .machineName = "Serveur"};
    const DateTime before = DateTime::nowUtc();
    const Json entries{{"audit_logs", Json::array({forged.toJson()})}};
    ASSERT_EQ(lanRequest(till, "PUT", "/tavrin_erp/col:audit_logs.json", entries.dump(), 5000ms).status, 200);
    const auto stored = journal("remise");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].userId, "u_awa");
    EXPECT_EQ(stored[0].userName, "Awa Diop");
    EXPECT_EQ(stored[0].machineName, "caisse 2");
    EXPECT_FALSE(stored[0].timestamp.isBefore(before.add(-std::chrono::seconds(1))))
        << stored[0].timestamp.toIso8601String();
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

    // A message recorded as sent asks the right of sending one: Awa has
    // none, Binta has it.
    site.db.addMessage({.id = "msg-1", .clientId = "c1", .contenu = "Bienvenue", .dateEnvoi = DateTime::now()});
    const auto messages = [&] { return site.db.getMessages(); };
    const auto addPromo = [](Json& l) {
        l.push_back(clients::Message{.id = "msg-2", .clientId = "c1", .contenu = "Promo", .dateEnvoi = DateTime::now()}
                        .toJson());
    };
    const LanResponse refused = rewrite(till, "messages.json", "messages", addPromo);
    EXPECT_EQ(refused.status, 403);
    EXPECT_NE(reasonOf(refused).find("permission"), std::string::npos) << refused.body;
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(rewrite(signedIn("binta"), "messages.json", "messages", addPromo).status, 200);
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

LanResponse writerGet(const LanEndpoint& e, const std::string& file) {
    return lanRequest(e, "GET", "/tavrin_erp/col:" + file, "", 5000ms);
}

std::string writerError(const LanResponse& r) {
    const Json a = Json::parse(r.body, nullptr, false);
    return a.is_object() ? a.value("error", "") : "";
}

// The machine's credential alone reads what its sign-in and start screens
// show, and writes nothing: no lock, no number, no picture.
TEST_F(JoinedMachineWritesTest, WithNobodySignedInTheMachineReadsOnlyWhatItsSignInShows) {
    for (const char* file : {"users.json", "permission_groups.json", "parametres_generaux.json",
                             "parametres_modules.json"}) {
        SCOPED_TRACE(file);
        const LanResponse r = writerGet(machine, file);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.find("passwordHash"), std::string::npos);
    }
    for (const char* file : {"articles.json", "personnels.json", "fiches_paie.json", "notifications.json",
                             "chat_conversations.json", "chat_msgs_c1.json", "ventes.json"}) {
        SCOPED_TRACE(file);
        const LanResponse r = writerGet(machine, file);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(writerError(r), "session_required");
        EXPECT_EQ(writerGet(till, file).status, std::string(file) == "fiches_paie.json" ||
                                                        std::string(file) == "chat_msgs_c1.json"
                                                    ? 403
                                                    : 200)
            << "the control, with Awa signed in";
    }
    const Json lock{{"userId", "u_awa"}, {"deviceId", "d1"}, {"expiresAt", "2099-01-01T00:00:00.000Z"}};
    EXPECT_EQ(lanRequest(machine, "PUT", "/tavrin_erp/user_session_lock:u_awa", lock.dump(), 5000ms).status, 403);
    EXPECT_EQ(lanRequest(machine, "DELETE", "/tavrin_erp/user_session_lock:u_awa", "", 5000ms).status, 403);
    EXPECT_EQ(site.server->memoryDocumentCount(), 0u);
    const Json draw{{"counter", "facturation"}, {"key", "TICK"}};
    const LanResponse number = lanRequest(machine, "POST", "/tavrin_erp/_sequence", draw.dump(), 5000ms);
    EXPECT_EQ(number.status, 403);
    EXPECT_EQ(writerError(number), "session_required");
    EXPECT_EQ(site.db.nextSequenceFacturation("TICK"), 1) << "no number was drawn";
    LanEndpoint bytes = machine;
    bytes.contentType = "application/octet-stream";
    EXPECT_EQ(lanRequest(bytes, "PUT", "/images/logos/logo_x.jpg", "JPEG", 5000ms).status, 403);
    // Awa's lock, taken at her till: no one's lock nor any picture is read
    // by the machine alone, but the company's logo its sign-in shows; her
    // own lock by her till, another's by none.
    parametres::ParametresGeneraux settings;
    settings.identite.logoPath = "logo_x.jpg";
    site.db.saveParametres(settings);
    EXPECT_NE(lanRequest(machine, "GET", "/images/logos/logo_x.jpg", "", 5000ms).status, 403);
    ASSERT_EQ(lanRequest(till, "PUT", "/tavrin_erp/user_session_lock:u_awa", lock.dump(), 5000ms).status, 200);
    for (const char* path : {"/tavrin_erp/user_session_lock:u_awa", "/tavrin_erp/user_session_lock:u_binta",
                             "/images/logos/logo_ancien.jpg", "/images/articles/logo_x.jpg"}) {
        SCOPED_TRACE(path);
        const LanResponse r = lanRequest(machine, "GET", path, "", 5000ms);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(writerError(r), "session_required");
    }
    EXPECT_EQ(lanRequest(till, "GET", "/tavrin_erp/user_session_lock:u_awa", "", 5000ms).status, 200);
    EXPECT_EQ(lanRequest(till, "GET", "/tavrin_erp/user_session_lock:u_binta", "", 5000ms).status, 403);
    EXPECT_NE(lanRequest(till, "GET", "/images/logos/logo_x.jpg", "", 5000ms).status, 403);
}

// A collection document is never deleted whole: whoever asks hears that
// nothing was done, and nothing was.
TEST_F(JoinedMachineWritesTest, DeletingACollectionDocumentIsRefusedAndDeletesNothing) {
    site.db.addNotification(writerNotice("n_awa", "u_awa"));
    site.db.addMessage({.id = "msg-1", .clientId = "c1", .contenu = "Bienvenue", .dateEnvoi = DateTime::now()});
    const auto [local, password] = site.server->localCredential();
    const LanEndpoint own{site.url(), local, password};
    const LanEndpoint gerant = signedIn("gerant");
    const auto usersBefore = site.db.getUsers().size();
    for (const LanEndpoint* at : std::vector<const LanEndpoint*>{&machine, &till, &gerant, &own})
        for (const char* file : {"notifications.json", "messages.json", "audit_logs.json", "users.json",
                                 "ventes.json", "clients.json"}) {
            SCOPED_TRACE(std::string(file) + " " + at->userName);
            const LanResponse r = lanRequest(*at, "DELETE", std::string("/tavrin_erp/col:") + file, "", 5000ms);
            EXPECT_GE(r.status, 400);
            EXPECT_LT(r.status, 500);
            EXPECT_EQ(r.body.find("\"ok\":true"), std::string::npos) << r.body;
        }
    EXPECT_EQ(site.db.getNotifications().size(), 1u);
    EXPECT_EQ(site.db.getMessages().size(), 1u);
    EXPECT_EQ(site.db.getUsers().size(), usersBefore);
}

// A cashier's till reads the staff without their pay, bank or papers, no
// payslip, and only her own notices and conversations; the manager's
// session is the control.
TEST_F(JoinedMachineWritesTest, ACashiersTillReadsNoPayrollNorAnothersNoticesOrConversations) {
    auto p = personnel::Personnel::fromJson(Json{{"id", 1},
                                                 {"nom", "Ndiaye"},
                                                 {"prenom", "Moussa"},
                                                 {"email", "m@exemple.fr"},
                                                 {"poste", "Vendeur"},
                                                 {"statut", "actif"}});
    p.salaireBase = 350000;
    p.iban = "SN08 0000 1111";
    p.numeroSecuriteSociale = "1 84 12 75";
    site.db.addPersonnel(p);
    site.db.addNotification(writerNotice("n_awa", "u_awa"));
    site.db.addNotification(writerNotice("n_binta", "u_binta"));
    const auto conversation = [](const std::string& id, std::vector<std::string> who) {
        return conversation::InternalConversation{.id = id, .participantIds = std::move(who),
                                                  .createdAt = DateTime::nowUtc(), .updatedAt = DateTime::nowUtc()};
    };
    site.db.addConversation(conversation("c1", {"u_awa", "u_binta"}));
    site.db.addConversation(conversation("c2", {"u_binta", "u_gerant"}));
    site.db.addChatMessage({.id = "cm2", .conversationId = "c2", .senderId = "u_binta", .text = "salaires",
                            .sentAt = DateTime::nowUtc()});

    const auto ids = [](const LanResponse& r, const char* key) {
        std::vector<std::string> out;
        const Json doc = Json::parse(r.body);
        for (const auto& e : doc.at(key)) out.push_back(e.value("id", ""));
        return out;
    };
    const LanEndpoint gerant = signedIn("gerant");
    const Json staff = Json::parse(writerGet(till, "personnels.json").body)["personnels"];
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0].value("nom", ""), "Ndiaye");
    for (const char* field : {"salaireBase", "iban", "numeroSecuriteSociale"}) {
        EXPECT_FALSE(staff[0].contains(field)) << field;
        EXPECT_FALSE(Json::parse(writerGet(gerant, "personnels.json").body)["personnels"][0][field].is_null())
            << field;
    }
    EXPECT_EQ(writerGet(till, "fiches_paie.json").status, 403);
    EXPECT_EQ(writerGet(gerant, "fiches_paie.json").status, 200);
    EXPECT_EQ(ids(writerGet(till, "notifications.json"), "notifications"), std::vector<std::string>{"n_awa"});
    EXPECT_EQ(ids(writerGet(till, "chat_conversations.json"), "conversations"), std::vector<std::string>{"c1"});
    EXPECT_EQ(writerGet(till, "chat_msgs_c1.json").status, 200);
    const LanResponse others = writerGet(till, "chat_msgs_c2.json");
    EXPECT_EQ(others.status, 403);
    EXPECT_EQ(others.body.find("salaires"), std::string::npos);
    EXPECT_EQ(writerGet(gerant, "chat_msgs_c2.json").status, 200);
}

// A till writes its own user's lock only; the live lock another machine
// holds moves only with its user's session, and is never removed there.
TEST_F(JoinedMachineWritesTest, ASessionLockIsTheSignedInUsersOwnAndItsMachines) {
    const auto lock = [](const std::string& userId, const std::string& device) {
        return Json{{"_id", "user_session_lock:" + userId}, {"type", "user_session_lock"}, {"userId", userId},
                    {"deviceId", device},   {"lockedAt", DateTime::nowUtc().toIso8601String()},
                    {"expiresAt", DateTime::nowUtc().add(std::chrono::minutes(15)).toIso8601String()}}
            .dump();
    };
    // Read as the server machine's own screens read them.
    const auto [local, password] = site.server->localCredential();
    const auto stored = [&, own = LanEndpoint{site.url(), local, password}](const std::string& userId) {
        const LanResponse r = lanRequest(own, "GET", "/tavrin_erp/user_session_lock:" + userId, "", 5000ms);
        return r.status == 200 ? Json::parse(r.body).value("deviceId", "") : std::string();
    };
    const std::string binta = "/tavrin_erp/user_session_lock:u_binta";
    const std::string awa = "/tavrin_erp/user_session_lock:u_awa";
    EXPECT_EQ(lanRequest(till, "PUT", binta, lock("u_binta", "caisse-2"), 5000ms).status, 403);
    EXPECT_EQ(lanRequest(till, "PUT", awa, lock("u_binta", "caisse-2"), 5000ms).status, 403) << "named another";
    EXPECT_EQ(stored("u_binta"), "");
    // Binta's lock, held by her till at another machine.
    const LanEndpoint other = joinMachine("caisse 3");
    const LanEndpoint bintaTill = signedIn("binta", other);
    ASSERT_EQ(lanRequest(bintaTill, "PUT", binta, lock("u_binta", "caisse-3"), 5000ms).status, 200);
    EXPECT_EQ(lanRequest(till, "DELETE", binta, "", 5000ms).status, 403);
    EXPECT_EQ(stored("u_binta"), "caisse-3");
    // A till releases its own.
    EXPECT_EQ(lanRequest(bintaTill, "DELETE", binta, "", 5000ms).status, 200);
    // Awa's own lock, held at caisse 2: signed in at caisse 3, she takes her
    // live lease over there; caisse 2's session ends at its next check (its
    // heartbeat), after which it no longer touches the lease.
    ASSERT_EQ(lanRequest(till, "PUT", awa, lock("u_awa", "caisse-2"), 5000ms).status, 200);
    const LanEndpoint awaElsewhere = signedIn("awa", other);
    EXPECT_EQ(lanRequest(awaElsewhere, "PUT", awa, lock("u_awa", "caisse-3"), 5000ms).status, 200);
    EXPECT_EQ(lanRequest(till, "GET", "/tavrin_erp/_session", "", 5000ms).status, 403) << "taken over";
    EXPECT_EQ(lanRequest(till, "PUT", awa, lock("u_awa", "caisse-2"), 5000ms).status, 403);
    EXPECT_EQ(lanRequest(till, "DELETE", awa, "", 5000ms).status, 403);
    EXPECT_EQ(stored("u_awa"), "caisse-3");
    EXPECT_EQ(lanRequest(awaElsewhere, "DELETE", awa, "", 5000ms).status, 200);
    EXPECT_EQ(site.server->memoryDocumentCount(), 0u);
}

// Legal numbers move with the operation that uses them: a till draws none,
// one or a block; the codes it still numbers pass. A block is a client
// import's: drawn for who may import clients, and bounded, on every road.
TEST_F(JoinedMachineWritesTest, ATillDrawsNoLegalNumberAndABlockOnlyForAnImportWithinItsBound) {
    const LanEndpoint gerant = signedIn("gerant");
    // A till of the previous release, with the manager's own credential.
    const LanEndpoint previous{site.url(), "gerant", "secret"};
    struct Case {
        Json body;
        int awa, gerant, previous;
    };
    const std::vector<Case> cases{
        {{{"counter", "facturation"}, {"key", "FAC_2026"}, {"count", 1000}}, 403, 403, 400},
        {{{"counter", "facturation"}, {"key", "FAC_2026"}, {"count", 10000000}}, 403, 403, 400},
        {{{"counter", "facturation"}, {"key", "FAC_2026"}}, 403, 403, 200},
        {{{"counter", "facturation"}, {"key", "REG_2026"}}, 403, 403, 200},
        {{{"counter", "facturation"}, {"key", "TKT_26"}}, 403, 403, 200},
        {{{"counter", "compta"}, {"key", "VE_2026"}}, 403, 403, 200},
        {{{"counter", "facturation"}, {"key", "TICK"}, {"count", 5}}, 403, 403, 400},
        {{{"counter", "facturation"}, {"key", "TICK"}}, 200, 200, 200},
        {{{"counter", "facturation"}, {"key", "CLI"}, {"count", 1000000}}, 403, 400, 400},
        {{{"counter", "facturation"}, {"key", "CLI"}, {"count", 100001}}, 403, 400, 400},
        {{{"counter", "facturation"}, {"key", "CLI"}, {"count", 5}}, 403, 200, 200},
    };
    for (const auto& c : cases)
        for (const auto& [endpoint, status] :
             std::vector<std::pair<const LanEndpoint*, int>>{{&till, c.awa}, {&gerant, c.gerant}, {&previous, c.previous}}) {
            SCOPED_TRACE(c.body.dump() + " " + endpoint->userName);
            EXPECT_EQ(lanRequest(*endpoint, "POST", "/tavrin_erp/_sequence", c.body.dump(), 5000ms).status, status);
        }
    // The previous road's single legal numbers, as its tills drew them.
    EXPECT_EQ(site.db.nextSequenceFacturation("FAC_2026"), 2);
    EXPECT_EQ(site.db.nextSequenceFacturation("REG_2026"), 2);
    EXPECT_EQ(site.db.nextSequenceCompta("VE_2026"), 2);
    EXPECT_EQ(site.db.nextSequenceFacturation("CLI"), 11) << "two blocks of five, no more";
}

// A picture is stored for who may edit what it shows, a bounded number of
// them per session; the server's own credential is the control.
TEST_F(JoinedMachineWritesTest, APictureIsStoredOnlyForWhoMayEditItsRecord) {
    testing::TempDir images;
    site.server.reset();
    site.server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
        .service = &site.db, .preferences = &site.prefs, .bindAddress = "127.0.0.1", .port = 0,
        .imagesDirectory = images.path()});
    ASSERT_TRUE(site.server->start(false));
    machine.baseUrl = site.url();
    const auto asBytes = [](LanEndpoint e) {
        e.contentType = "application/octet-stream";
        return e;
    };
    const LanEndpoint awa = asBytes(signedIn("awa"));
    const LanEndpoint binta = asBytes(signedIn("binta"));
    const LanEndpoint gerant = asBytes(signedIn("gerant"));
    const auto [local, password] = site.server->localCredential();
    const LanEndpoint server = asBytes(LanEndpoint{site.url(), local, password});
    const auto put = [](const LanEndpoint& e, const std::string& target, const std::string& bytes) {
        return lanRequest(e, "PUT", target, bytes, 5000ms).status;
    };
    const auto content = [&](const std::string& category, const std::string& name) {
        std::ifstream in(images.path() / category / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(put(server, "/images/logos/logo_1.jpg", "LOGO"), 200);
    struct Case {
        const char* who;
        LanEndpoint endpoint;
        const char* target;
        int status;
    };
    for (const auto& c : std::vector<Case>{{"cashier, the logo", awa, "/images/logos/logo_1.jpg", 403},
                                           {"cashier, an article", awa, "/images/articles/img_a1.jpg", 403},
                                           {"catalogue, the logo", binta, "/images/logos/logo_1.jpg", 403},
                                           {"catalogue, a staff photo", binta, "/images/personnel/p1.jpg", 403},
                                           {"catalogue, an article", binta, "/images/articles/img_a1.jpg", 200},
                                           {"administrator, the logo", gerant, "/images/logos/logo_1.jpg", 200}}) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(put(c.endpoint, c.target, c.who), c.status);
    }
    EXPECT_EQ(content("logos", "logo_1.jpg"), "administrator, the logo");
    EXPECT_FALSE(std::filesystem::exists(images.path() / "personnel" / "p1.jpg"));
    // Binta added one article picture; the session's bound stops the new
    // ones past it, a picture she replaces still passes.
    for (std::size_t i = 1; i < EmbeddedCouchServer::kImagesPerSessionMax; ++i)
        ASSERT_EQ(put(binta, "/images/articles/img_b" + std::to_string(i) + ".jpg", "x"), 200) << i;
    EXPECT_EQ(put(binta, "/images/articles/img_trop.jpg", "x"), 403);
    EXPECT_FALSE(std::filesystem::exists(images.path() / "articles" / "img_trop.jpg"));
    EXPECT_EQ(put(binta, "/images/articles/img_a1.jpg", "nouvelle"), 200);
    EXPECT_EQ(content("articles", "img_a1.jpg"), "nouvelle");
}

// A till's copies are read for the user signed in at it: the next user
// signed in there reads anew, never the one before's notices.
TEST_F(JoinedMachineWritesTest, ATillsCopiesAreItsSignedInUsers) {
    site.db.addNotification(writerNotice("n_awa", "u_awa"));
    site.db.addNotification(writerNotice("n_binta", "u_binta"));
    Preferences prefs{site.dir.file("till-copies.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ASSERT_TRUE(connection.connect(site.url(), machine.userName, machine.password));
    DataRepositoryCore core{{.connection = &connection}};
    const auto held = [&] {
        std::vector<std::string> ids;
        for (const auto& n : core.readAll<AppNotification>("notifications.json", "notifications")) ids.push_back(n.id);
        return ids;
    };
    connection.setSession(till.session);
    EXPECT_EQ(held(), std::vector<std::string>{"n_awa"});
    ASSERT_TRUE(core.cachedBody("notifications.json"));
    connection.setSession(signIn("binta").value_or(""));
    EXPECT_EQ(held(), std::vector<std::string>{"n_binta"});
}

// Each machine gives its version with each request; the server lists the
// one its last request gave with the joined machines and in its meta
// information, whose keys keep one meaning each. A machine that gives none
// (an earlier version, joined or holding an administrator's credential)
// reads a notice type it does not know as a plain message.
TEST_F(JoinedMachineWritesTest, EachMachinesVersionIsTheOneItsLastRequestGaveAndAnEarlierOneReadsANewNoticeTypePlainly) {
    const LanEndpoint gerant{site.url(), "gerant", "secret"};
    const Json joined = writerPost(gerant, "/tavrin_erp/_machines", Json{{"name", "caisse 3"}, {"version", "0.2"}});
    ASSERT_TRUE(joined.is_object());
    EXPECT_EQ(joined.value("version", ""), applicationVersion()) << "the server answers its own";
    LanEndpoint nouvelle{site.url(), joined.value("user", ""), joined.value("secret", "")};
    const auto versions = [&] {
        std::map<std::string, std::string> out;
        const Json list = Json::parse(lanRequest(gerant, "GET", "/tavrin_erp/_machines", "", 5000ms).body);
        for (const auto& m : list.at("machines")) out[m.value("name", "")] = m.value("version", "?");
        return out;
    };
    const auto metaVersions = [&] {
        const Json meta = Json::parse(lanRequest(till, "GET", "/tavrin_erp/_meta", "", 5000ms).body);
        EXPECT_EQ(meta.value("_version", ""), applicationVersion());
        std::map<std::string, std::string> out;
        EXPECT_TRUE(meta.at("_machines").is_object()) << meta.dump();
        if (meta.at("_machines").is_object())
            for (const auto& m : meta.at("_machines")) out[m.value("name", "")] = m.value("version", "?");
        return out;
    };
    const std::string ours = applicationVersion();
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{{"caisse 2", ours}, {"caisse 3", "0.2"}}))
        << "caisse 2 signed in with this version";

    // Upgraded, a machine gives its new version with its next request, a
    // ping as well as a sign-in; the machines' screens hear of it on the
    // feed. A text that is no version, and no version at all, keep the last.
    const std::int64_t seq = site.server->lastSeq();
    EXPECT_EQ(writerRawRequest(nouvelle, "GET", "/tavrin_erp/_meta", "", "0.3").status, 200);
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{{"caisse 2", ours}, {"caisse 3", "0.3"}}));
    EXPECT_GT(site.server->lastSeq(), seq) << "the change is announced";
    writerRawRequest(nouvelle, "GET", "/tavrin_erp/_meta", "", "<b>9</b>");
    writerRawRequest(nouvelle, "GET", "/tavrin_erp/_meta", "", std::nullopt);
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{{"caisse 2", ours}, {"caisse 3", "0.3"}}));
    EXPECT_EQ(metaVersions(), versions());
    // The joined machines stay listed with their versions across a restart.
    site.stopMachine();
    site.startMachineAgain();
    EXPECT_EQ(versions(), (std::map<std::string, std::string>{{"caisse 2", ours}, {"caisse 3", "0.3"}}));
    // A machine removed: "_machines" still lists the machines, never a count.
    ASSERT_TRUE(site.server->credentials().removeMachine(joined.value("id", "")));
    EXPECT_EQ(metaVersions(), (std::map<std::string, std::string>{{"caisse 2", ours}}));

    // A notice of a type the earlier versions lack.
    site.db.addNotification(AppNotification{.id = "n_attente", .type = NotificationType::ecritureEnAttente,
                                            .title = "Écriture comptable en attente", .message = "Vente V-1",
                                            .userId = "u_awa", .createdAt = DateTime::now()});
    site.db.addNotification(writerNotice("n_msg", "u_awa"));
    const auto types = [](const LanResponse& r) {
        std::map<std::string, std::string> out;
        const Json doc = Json::parse(r.body);
        for (const auto& n : doc.at("notifications"))
            out[n.value("id", "")] = n.value("type", "") + " / " + n.value("title", "");
        return out;
    };
    const std::map<std::string, std::string> tels{{"n_attente", "accounting_entry_pending / Écriture comptable en attente"},
                                                 {"n_msg", "new_message / Message de Binta Diop"}};
    const std::map<std::string, std::string> simples{{"n_attente", "new_message / Écriture comptable en attente"},
                                                    {"n_msg", "new_message / Message de Binta Diop"}};
    till.session = signIn("awa").value_or("");
    EXPECT_EQ(types(writerGet(till, "notifications.json")), tels) << "a machine that gave its version";
    LanEndpoint ancienne = joinMachine("caisse 4");
    ancienne.session = Json::parse(writerRawRequest(ancienne, "POST", "/tavrin_erp/_session",
                                                    Json{{"username", "awa"}, {"password", "secret"}}.dump(),
                                                    std::nullopt)
                                       .body)
                           .value("token", "");
    ASSERT_FALSE(ancienne.session.empty());
    EXPECT_EQ(types(writerRawRequest(ancienne, "GET", "/tavrin_erp/col:notifications.json", "", std::nullopt)), simples)
        << "a joined machine that gave none";
    EXPECT_EQ(types(writerGet(gerant, "notifications.json")), simples) << "an administrator's credential";
    EXPECT_EQ(site.db.getNotifications().size(), 2u);
    for (const auto& n : site.db.getNotifications())
        if (n.id == "n_attente") EXPECT_EQ(n.type, NotificationType::ecritureEnAttente) << "stored as it is";
}

// A till adds only the notices its screens raise: of a kind of its own,
// about a record its user's rights reach, to the one that record concerns.
// The server's own kinds are refused whoever sends them.
TEST_F(JoinedMachineWritesTest, ATillsNoticeIsOfItsOwnKindAboutWhatItsRightsReachToWhomItConcerns) {
    auto agent = writerAccount("u_agent", "agent", "Agent");
    agent.directPermissions = users::PermissionMap{{"crm_leads", {"voir", "modifier"}}};
    site.db.addUser(agent);
    const DateTime now = DateTime::nowUtc();
    site.db.addLead(crm::Lead{.id = "L1", .titre = "Stand", .agentId = "u_gerant", .agentNom = "Gérant Diop",
                              .dateCreation = now, .updatedAt = now});
    site.db.addConversation({.id = "c1", .participantIds = {"u_awa", "u_gerant"}, .createdAt = now, .updatedAt = now});
    const LanEndpoint sales = signedIn("agent");
    const auto notice = [&](NotificationType type, const std::string& to, const std::string& target) {
        return AppNotification{.id = "n_" + std::to_string(site.db.getNotifications().size()) + to + target,
                               .type = type, .title = "Comptabilité mise à niveau", .message = "Mon texte",
                               .targetId = target, .userId = to, .createdAt = now}
            .toJson();
    };
    struct Case {
        const char* what;
        const LanEndpoint* at;
        NotificationType type;
        const char* to;
        const char* target;
        const char* refused;  // nullptr: stored
    };
    const std::vector<Case> cases{
        {"the books' upgrade, from a cashier", &till, NotificationType::livresMisANiveau, "u_gerant", "", "celle du serveur"},
        {"the books' upgrade, from a sales agent", &sales, NotificationType::livresMisANiveau, "u_gerant", "L1",
         "celle du serveur"},
        {"a pending entry", &till, NotificationType::ecritureEnAttente, "u_gerant", "", "celle du serveur"},
        {"a lead's, from a cashier without the CRM", &till, NotificationType::leadAssigned, "u_gerant", "L1",
         "permission"},
        {"a ticket's, from a cashier without the CRM", &till, NotificationType::ticketAssigned, "u_gerant", "T1",
         "permission"},
        {"a lead's, to one it does not concern", &sales, NotificationType::leadAssigned, "u_awa", "L1",
         "pas concerné"},
        {"a lead's, of no stored lead", &sales, NotificationType::leadAssigned, "u_gerant", "L9", "n'existe pas"},
        {"a chat's, to one outside the conversation", &till, NotificationType::newMessage, "u_binta", "c1",
         "pas concerné"},
        {"a chat's, of no conversation", &till, NotificationType::newMessage, "u_gerant", "", "n'existe pas"},
        {"a chat's, from outside the conversation", &sales, NotificationType::newMessage, "u_gerant", "c1",
         "permission"},
        // The honest ones.
        {"a lead's, to its agent", &sales, NotificationType::leadAssigned, "u_gerant", "L1", nullptr},
        {"a chat's, to the other participant", &till, NotificationType::newMessage, "u_gerant", "c1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json n = notice(c.type, c.to, c.target);
        const auto before = site.db.getNotifications().size();
        const LanResponse r =
            rewrite(*c.at, "notifications.json", "notifications", [&](Json& l) { l.push_back(n); });
        if (c.refused) {
            EXPECT_EQ(r.status, 403) << r.body;
            EXPECT_NE(reasonOf(r).find(c.refused), std::string::npos) << r.body;
            EXPECT_EQ(site.db.getNotifications().size(), before);
            continue;
        }
        EXPECT_EQ(r.status, 200) << r.body;
        bool found = false;
        for (const auto& stored : site.db.getNotifications())
            if (stored.id == n.value("id", "")) {
                found = true;
                EXPECT_EQ(stored.type, c.type);
                EXPECT_EQ(stored.userId, c.to);
                EXPECT_NE(stored.title, "Comptabilité mise à niveau") << "its title is its kind's";
                EXPECT_EQ(stored.message, "Mon texte");
            }
        EXPECT_TRUE(found);
    }
}

// A journal entry a till queued while the server was away, sent later:
// its user and its time stand when that user was the one signed in at that
// till then and the time is past; else it is the signed-in user's, now.
TEST_F(JoinedMachineWritesTest, AJournalEntryQueuedThroughAnOutageKeepsItsUserAndTimeWithinBounds) {
    // Awa signed in at the set-up: her actions come after it.
    std::this_thread::sleep_for(2ms);
    const DateTime during = DateTime::nowUtc();
    const auto entry = [](const std::string& id, const std::string& userId, const std::string& name,
                          const DateTime& at) {
        return AuditEntry{.id = id, .module = "ventes", .actionKey = "remise_" + id, .actionLabel = "Remise",
                          .collection = "ventes", .recordId = "v1", .userId = userId, .userName = name,
                          .timestamp = at, .machineName = "Serveur"}
            .toJson();
    };
    const auto send = [&](const LanEndpoint& at, const Json& e) {
        const Json body{{"audit_logs", Json::array({e})}};
        ASSERT_EQ(lanRequest(at, "PUT", "/tavrin_erp/col:audit_logs.json", body.dump(), 5000ms).status, 200);
    };
    struct Expect {
        std::string userId, userName;
        std::optional<DateTime> at;  // none: the server's clock at the send
    };
    const auto check = [&](const std::string& id, const Expect& x, const DateTime& sentFrom) {
        SCOPED_TRACE(id);
        const auto stored = journal("remise_" + id);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].userId, x.userId);
        EXPECT_EQ(stored[0].userName, x.userName);
        EXPECT_EQ(stored[0].machineName, "caisse 2");
        if (x.at)
            EXPECT_LE(std::abs(stored[0].timestamp.microsecondsSinceEpoch() - x.at->microsecondsSinceEpoch()), 1000)
                << stored[0].timestamp.toIso8601String();
        else
            EXPECT_FALSE(stored[0].timestamp.isBefore(sentFrom.add(-std::chrono::milliseconds(1))))
                << stored[0].timestamp.toIso8601String();
    };
    const DateTime sent1 = DateTime::nowUtc();
    send(till, entry("own", "u_awa", "Awa", during));
    send(till, entry("future", "u_awa", "Awa", sent1.add(std::chrono::hours(2))));
    send(till, entry("before", "u_awa", "Awa", during.add(-std::chrono::hours(2))));
    send(till, entry("never", "u_binta", "Binta Diop", during));
    check("own", {"u_awa", "Awa Diop", during}, sent1);
    check("future", {"u_awa", "Awa Diop", std::nullopt}, sent1);
    check("before", {"u_awa", "Awa Diop", std::nullopt}, sent1);
    check("never", {"u_awa", "Awa Diop", std::nullopt}, sent1);

    // The manager signs in at that till since: what Awa journaled before,
    // sent now, stays hers; an action claimed as hers after his sign-in is his.
    const LanEndpoint gerant = signedIn("gerant", machine);
    std::this_thread::sleep_for(2ms);
    const DateTime afterHim = DateTime::nowUtc();
    send(gerant, entry("queued", "u_awa", "Awa", during));
    send(gerant, entry("claimed", "u_awa", "Awa", afterHim));
    check("queued", {"u_awa", "Awa Diop", during}, afterHim);
    check("claimed", {"u_gerant", "Gérant Diop", std::nullopt}, afterHim);
}

}  // namespace
}  // namespace tavrin
