// What a joined machine may store in the documents it still writes whole.
// Its body is the whole list as its copy holds it: only the differences
// from what is stored are the machine's doing, and each is judged for the
// user signed in at it.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/audit/audit_entry.h"
#include "core/database/store/store.h"
#include "core/services/embedded_couch_server_native_bridge.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/message.h"
#include "features/notifications/models/app_notification.h"
#include "platform/sqlite.h"

namespace tavrin::couch_bridge {

namespace {

constexpr const char* kWriterNotificationsOfAnother =
    "Cette notification n'est pas la vôtre : seul son destinataire la marque comme lue ou la supprime";
constexpr const char* kWriterMessageNotPermitted =
    "Vous n'avez pas la permission d'envoyer un message à un client";
constexpr const char* kWriterSentMessage =
    "Un message envoyé à un client reste tel qu'il a été envoyé : il ne se modifie ni ne se supprime depuis un poste";

constexpr const char* kWriterNoticeOfTheServer =
    "Cette notification est celle du serveur : un poste ne l'envoie pas";
constexpr const char* kWriterNoticeRecipientUnknown = "Le destinataire de cette notification n'existe pas";
constexpr const char* kWriterNoticeNotPermitted =
    "Vous n'avez pas la permission d'envoyer cette notification : son objet n'est pas de votre ressort";
constexpr const char* kWriterNoticeTargetUnknown = "L'objet de cette notification n'existe pas";
constexpr const char* kWriterNoticeRecipientNotConcerned =
    "Le destinataire de cette notification n'est pas concerné par son objet";
constexpr const char* kWriterMessageRead =
    "Un message à un client s'enregistre envoyé ou en erreur : sa lecture n'est pas celle d'un poste";

// What the server says of a notice a till adds: when it was made, that it
// is unread, who sent it; its title is its type's (a chat notice names its
// sender), never a text of the till's own.
const LanRecordServerFields& writerNoticeFields() {
    static const LanRecordServerFields fields{.collection = "notifications",
                                              .madeAt = {"createdAt"},
                                              .laterSteps = {"isRead"},
                                              .byOperation = {"type", "title"},
                                              // Its recipient, within what its kind allows.
                                              .userFields = {"userId"}};
    return fields;
}

// What went out to a client and when; whether the client read it is no
// till's to say. The operation recording a message sent writes it too.
const LanRecordServerFields& writerMessageFields() {
    static const LanRecordServerFields fields{
        .collection = "messages", .madeAt = {"dateEnvoi"}, .laterSteps = {"dateLecture"}, .byOperation = {"statut"}};
    return fields;
}

// Who wrote an entry, when and where: the user signed in, the server's
// clock and the machine's joined name (its own system entries excepted).
const LanRecordServerFields& writerAuditFields() {
    static const LanRecordServerFields fields{.collection = "audit_logs",
                                              .byOperation = {"userId", "userName", "timestamp", "machineName",
                                                              "createdAt", "updatedAt"}};
    return fields;
}

// A new notice is the sender's: its sender named in its metadata, the
// chat's in its title too, a ticket's author by name.
void writerStampNotice(Json& j, notifications::AppNotification& n, const LanWriter& w, const DateTime& now) {
    writerNoticeFields().stamp(j, nullptr, w.id, w.name, now);
    n = notifications::AppNotification::fromJson(j);
    n.title = n.type == notifications::NotificationType::newMessage
                  ? "Message de " + w.name
                  : std::string(notifications::notificationTypeLabel(n.type));
    if (!n.metadata || !n.metadata->is_object()) n.metadata = Json::object();
    Json& m = *n.metadata;
    m["senderId"] = w.id;
    if (m.contains("auteurNom")) m["auteurNom"] = w.name;
}

// Whether body is the notice the writer sent, stored as was, save for the
// fields the server stamped when it stored it. Whether it is read stays
// its recipient's to say.
bool writerResentOwnNotice(const Json& was, Json body, const LanWriter& w) {
    const auto metadata = was.find("metadata");
    if (metadata == was.end() || !metadata->is_object() || metadata->value("senderId", "") != w.id) return false;
    for (const char* field : {"createdAt", "title", "metadata"})
        if (const auto it = was.find(field); it != was.end()) body[field] = *it;
    return body == was;
}

// What a notice a till adds may be: one of the kinds its screens raise,
// about a record its user's rights reach (a ticket, a lead, an appointment,
// a conversation it takes part in), to the one that record concerns. The
// server's own kinds (the books') are never a till's.
void writerCheckNoticeOfTill(IsarDatabaseService& s, const notifications::AppNotification& n, const LanWriter& w) {
    using notifications::NotificationType;
    struct Kind {
        const char* collection;
        const char* module;
        // The fields of the record naming those it concerns.
        std::vector<const char*> concerned;
    };
    const auto kind = [&]() -> std::optional<Kind> {
        switch (n.type) {
            case NotificationType::ticketAssigned:
            case NotificationType::ticketReassigned: return Kind{"tickets", "crm_tickets", {"agentId"}};
            case NotificationType::ticketStatusChanged: return Kind{"tickets", "crm_tickets", {"agentId", "auteurId"}};
            case NotificationType::leadAssigned:
            case NotificationType::leadStatusChanged: return Kind{"leads", "crm_leads", {"agentId"}};
            case NotificationType::activityPlanned: return Kind{"activites", "crm_calendrier", {"assigneA"}};
            case NotificationType::newMessage: return Kind{"conversations", nullptr, {}};
            case NotificationType::ecritureEnAttente:
            case NotificationType::livresMisANiveau: return std::nullopt;
        }
        return std::nullopt;
    }();
    if (!kind) throw LanWriteRefused(kWriterNoticeOfTheServer);
    if (kind->module && !LanOperationRight::module(kind->module).heldBy(w.account))
        throw LanWriteRefused(kWriterNoticeNotPermitted);
    const auto target = n.targetId.empty() ? std::nullopt : s.getDocumentAsMap(kind->collection, n.targetId);
    if (!target || !target->is_object()) throw LanWriteRefused(kWriterNoticeTargetUnknown);
    if (!kind->module) {
        // A chat's notice goes from one participant to another.
        const auto ids = target->find("participantIds");
        const auto takesPart = [&](const std::string& id) {
            return ids != target->end() && ids->is_array() &&
                   std::any_of(ids->begin(), ids->end(), [&](const Json& p) { return p == id; });
        };
        if (!takesPart(w.id)) throw LanWriteRefused(kWriterNoticeNotPermitted);
        if (!takesPart(n.userId) || n.userId == w.id) throw LanWriteRefused(kWriterNoticeRecipientNotConcerned);
        return;
    }
    for (const char* field : kind->concerned)
        if (json::stringOr(*target, field, "") == n.userId) return;
    throw LanWriteRefused(kWriterNoticeRecipientNotConcerned);
}

Json writerNotifications(IsarDatabaseService& s, const Json& value, bool matched, const LanWriter& w) {
    std::map<std::string, notifications::AppNotification> stored;
    for (auto& n : s.getNotifications()) stored.emplace(n.id, std::move(n));
    std::set<std::string> sent;
    std::set<std::string> users;
    const DateTime now = MongoSyncService::now();
    Json out = Json::array();
    auto notices = decode<notifications::AppNotification>(value);
    for (std::size_t i = 0; i < notices.size(); ++i) {
        auto& n = notices[i];
        sent.insert(n.id);
        const auto it = stored.find(n.id);
        if (it == stored.end()) {
            if (users.empty())
                for (const auto& u : s.getUsers()) users.insert(u.id);
            if (!users.contains(n.userId)) throw LanWriteRefused(kWriterNoticeRecipientUnknown);
            writerCheckNoticeOfTill(s, n, w);
            Json j = value.at(i);
            writerStampNotice(j, n, w, now);
        } else if (const Json was = it->second.toJson(); was != n.toJson()) {
            // The one change a till makes to a stored notice: its
            // recipient reads it.
            const bool readByRecipient = it->second.userId == w.id && it->second.copyWith().toJson() == n.toJson();
            if (!readByRecipient) {
                // The copy a till kept of a notice it sent, as it sent it:
                // what differs is what the server stamped, and stays so.
                if (!writerResentOwnNotice(was, n.toJson(), w)) throw LanWriteRefused(kWriterNotificationsOfAnother);
                n = it->second;
            }
        }
        out.push_back(n.toJson());
    }
    // Left out of a body at the current revision: removed when it is the
    // user's own. The till reads no one else's notices, so theirs, left
    // out, stay as stored.
    if (matched)
        for (const auto& [id, n] : stored)
            if (!sent.contains(id) && n.userId != w.id) out.push_back(n.toJson());
    return out;
}

// A message is the record of what went out: a till adds the ones it sends.
Json writerMessages(IsarDatabaseService& s, const Json& value, bool matched, const LanWriter& w) {
    std::map<std::string, Json> stored;
    for (const auto& m : s.getMessages()) stored.emplace(m.id, m.toJson());
    std::set<std::string> sent;
    Json out = Json::array();
    const DateTime now = MongoSyncService::now();
    for (const auto& m : decode<clients::Message>(value)) {
        sent.insert(m.id);
        Json j = m.toJson();
        const auto it = stored.find(m.id);
        if (it != stored.end() && it->second != j) {
            // The copy a till kept of a message it recorded differs from
            // the stored one by the server's dates only: it stays as stored.
            writerMessageFields().stamp(j, &it->second, w.id, w.name, now);
            if (it->second != j) throw LanWriteRefused(kWriterSentMessage);
        }
        if (it == stored.end()) {
            // Recording a message to a client, sent or failed, asks the
            // right of recording one; its dates are the server's.
            if (!w.mayMessageClients) throw LanWriteRefused(kWriterMessageNotPermitted);
            if (m.statut == clients::MessageStatut::lu) throw LanWriteRefused(kWriterMessageRead);
            writerMessageFields().stamp(j, nullptr, w.id, w.name, now);
            j = clients::Message::fromJson(j).toJson();
        }
        out.push_back(std::move(j));
    }
    if (matched)
        for (const auto& [id, m] : stored)
            if (!sent.contains(id)) throw LanWriteRefused(kWriterSentMessage);
    return out;
}

// The sign-ins at each joined machine, by the server's clock: who was
// signed in there when a machine journaled an action. Kept a season, far
// beyond what a till keeps queued while the server is away.
constexpr std::int64_t kWriterSignInsKeptUs = 120LL * 24 * 3600 * 1'000'000;

void writerEnsureSignIns(SqliteConnection& c) {
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_lan_sign_ins\" (\"machine\" TEXT NOT NULL, "
                    "\"userId\" TEXT NOT NULL, \"at\" INTEGER NOT NULL)");
    c.executeCached("CREATE INDEX IF NOT EXISTS \"_lan_sign_ins_machine_at\" ON \"_lan_sign_ins\" (\"machine\", \"at\")");
}

// The user whose sign-in at the machine was the last one at or before at.
std::optional<std::string> writerSignedInAt(IsarDatabaseService& s, const std::string& machineUser, const DateTime& at) {
    std::optional<std::string> user;
    s.isar().withWriteConnection([&](SqliteConnection& c) {
        writerEnsureSignIns(c);
        auto& q = c.prepare("SELECT \"userId\" FROM \"_lan_sign_ins\" WHERE \"machine\" = ? AND \"at\" <= ? "
                            "ORDER BY \"at\" DESC LIMIT 1");
        q.bindAll({machineUser, at.microsecondsSinceEpoch()});
        if (q.step()) user = q.columnText(0);
        q.reset();
    });
    return user;
}

// The journal is add-only already; a new entry is made at the machine the
// server knows it by. One a till queued while the server was away keeps
// its user and its time when that user was the one signed in at that
// machine then, and the time is not to come; any other is the signed-in
// user's, made now.
Json writerAudit(IsarDatabaseService& s, const Json& value, const LanWriter& w) {
    Json out = Json::array();
    const DateTime now = DateTime::nowUtc();
    std::map<std::string, std::string> names;
    const auto nameOf = [&](const std::string& id) -> std::optional<std::string> {
        if (names.empty())
            for (const auto& u : s.getUsers()) names.emplace(u.id, u.fullName());
        const auto it = names.find(id);
        return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto ownAt = [&](const AuditEntry& e) -> std::optional<std::string> {
        if (w.machineUser.empty() || e.userId.empty() || e.timestamp.isAfter(now)) return std::nullopt;
        const auto name = nameOf(e.userId);
        if (!name || writerSignedInAt(s, w.machineUser, e.timestamp) != e.userId) return std::nullopt;
        return name;
    };
    // What the machine itself journals (its session lock taken and given
    // back, a sign-in refused) is the system's, whoever is signed in.
    const auto systemOwn = [](const AuditEntry& e) {
        return e.isSystemAction() && (e.actionKey == "session_lock_acquired" || e.actionKey == "session_lock_released" ||
                                      e.actionKey == "login_failed");
    };
    for (auto& e : decode<AuditEntry>(value)) {
        if (systemOwn(e)) {
            e.userName = std::string(AuditEntry::kSystemUserName);
            e.timestamp = now;
        } else if (const auto name = ownAt(e)) {
            e.userName = *name;
        } else {
            e.userId = w.id;
            e.userName = w.name;
            e.timestamp = now;
        }
        e.machineName = w.machine;
        out.push_back(e.toJson());
    }
    return out;
}

}  // namespace

void noteMachineSignIn(IsarDatabaseService& s, const std::string& machineUser, const std::string& userId,
                       const DateTime& at) {
    s.isar().writeTxn([&] {
        s.isar().withWriteConnection([&](SqliteConnection& c) {
            writerEnsureSignIns(c);
            c.execute("DELETE FROM \"_lan_sign_ins\" WHERE \"at\" < ?",
                      {at.microsecondsSinceEpoch() - kWriterSignInsKeptUs});
            c.execute("INSERT INTO \"_lan_sign_ins\" (\"machine\", \"userId\", \"at\") VALUES (?, ?, ?)",
                      {machineUser, userId, at.microsecondsSinceEpoch()});
        });
    });
}

void declareMachineWrittenServerFields() {
    lanRecordServerFields(writerNoticeFields());
    lanRecordServerFields(writerMessageFields());
    lanRecordServerFields(writerAuditFields());
}

const std::vector<std::string_view>& machineWrittenDocuments() {
    static const std::vector<std::string_view> documents{
        // The bell's list: each machine adds, marks read and clears its
        // users' notices; nothing else is computed from them.
        "notifications.json",
        // The CRM's outgoing messages, written as campaigns and greetings
        // send them.
        "messages.json",
        // Add-only: an entry of a new id is stored, a stored one is never
        // rewritten nor removed, whatever the body says.
        "audit_logs.json",
    };
    return documents;
}

Json boundToWriter(IsarDatabaseService& s, std::string_view file, const Json& value, bool revisionMatched,
                   const LanWriter& writer) {
    if (file == "notifications.json") return writerNotifications(s, value, revisionMatched, writer);
    if (file == "messages.json") return writerMessages(s, value, revisionMatched, writer);
    if (file == "audit_logs.json") return writerAudit(s, value, writer);
    throw LanWriteRefused("Cette modification passe par le serveur : " + std::string(file) +
                          " ne s'écrit pas depuis un poste client.");
}

}  // namespace tavrin::couch_bridge
