// What a joined machine may store in the documents it still writes whole.
// Its body is the whole list as its copy holds it: only the differences
// from what is stored are the machine's doing, and each is judged for the
// user signed in at it.

#include <map>
#include <set>
#include <string>

#include "core/audit/audit_entry.h"
#include "core/services/embedded_couch_server_native_bridge.h"
#include "features/clients/models/message.h"
#include "features/notifications/models/app_notification.h"

namespace tavrin::couch_bridge {

namespace {

constexpr const char* kWriterNotificationsOfAnother =
    "Cette notification n'est pas la vôtre : seul son destinataire la marque comme lue ou la supprime";
constexpr const char* kWriterMessageNotPermitted =
    "Vous n'avez pas la permission d'envoyer un message à un client";
constexpr const char* kWriterSentMessage =
    "Un message envoyé à un client reste tel qu'il a été envoyé : il ne se modifie ni ne se supprime depuis un poste";

// A new notice names the user who raised it where it names anyone: the
// chat's sender and its title, a ticket's author.
// A chat notice is the sender's whatever it carries: with or without its
// metadata, it names the signed-in user.
void writerStampNotice(notifications::AppNotification& n, const LanWriter& w) {
    const bool chat = n.type == notifications::NotificationType::newMessage;
    if (chat) {
        n.title = "Message de " + w.name;
        if (!n.metadata || !n.metadata->is_object()) n.metadata = Json::object();
        (*n.metadata)["senderId"] = w.id;
    }
    if (!n.metadata || !n.metadata->is_object()) return;
    Json& m = *n.metadata;
    if (m.contains("senderId")) m["senderId"] = w.id;
    if (m.contains("auteurNom")) m["auteurNom"] = w.name;
}

Json writerNotifications(IsarDatabaseService& s, const Json& value, bool matched, const LanWriter& w) {
    std::map<std::string, notifications::AppNotification> stored;
    for (auto& n : s.getNotifications()) stored.emplace(n.id, std::move(n));
    std::set<std::string> sent;
    Json out = Json::array();
    for (auto& n : decode<notifications::AppNotification>(value)) {
        sent.insert(n.id);
        const auto it = stored.find(n.id);
        if (it == stored.end()) {
            writerStampNotice(n, w);
        } else if (const Json was = it->second.toJson(); was != n.toJson()) {
            // The one change a till makes to a stored notice: its
            // recipient reads it.
            const bool readByRecipient = it->second.userId == w.id && it->second.copyWith().toJson() == n.toJson();
            if (!readByRecipient) throw LanWriteRefused(kWriterNotificationsOfAnother);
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
    for (const auto& m : decode<clients::Message>(value)) {
        sent.insert(m.id);
        Json j = m.toJson();
        const auto it = stored.find(m.id);
        if (it != stored.end() && it->second != j) throw LanWriteRefused(kWriterSentMessage);
        // A message recorded as sent asks the right of recording one.
        if (it == stored.end() && m.statut == clients::MessageStatut::envoye && !w.mayMessageClients)
            throw LanWriteRefused(kWriterMessageNotPermitted);
        out.push_back(std::move(j));
    }
    if (matched)
        for (const auto& [id, m] : stored)
            if (!sent.contains(id)) throw LanWriteRefused(kWriterSentMessage);
    return out;
}

// The journal is add-only already; a new entry is the signed-in user's,
// made now at the machine the server knows it by.
Json writerAudit(const Json& value, const LanWriter& w) {
    Json out = Json::array();
    const DateTime now = DateTime::nowUtc();
    // What the machine itself journals (its session lock taken and given
    // back, a sign-in refused) is the system's, whoever is signed in.
    const auto systemOwn = [](const AuditEntry& e) {
        return e.isSystemAction() && (e.actionKey == "session_lock_acquired" || e.actionKey == "session_lock_released" ||
                                      e.actionKey == "login_failed");
    };
    for (auto& e : decode<AuditEntry>(value)) {
        if (systemOwn(e)) {
            e.userName = std::string(AuditEntry::kSystemUserName);
        } else {
            e.userId = w.id;
            e.userName = w.name;
        }
        e.timestamp = now;
        e.machineName = w.machine;
        out.push_back(e.toJson());
    }
    return out;
}

}  // namespace

Json boundToWriter(IsarDatabaseService& s, std::string_view file, const Json& value, bool revisionMatched,
                   const LanWriter& writer) {
    if (file == "notifications.json") return writerNotifications(s, value, revisionMatched, writer);
    if (file == "messages.json") return writerMessages(s, value, revisionMatched, writer);
    if (file == "audit_logs.json") return writerAudit(value, writer);
    throw LanWriteRefused("Cette modification passe par le serveur : " + std::string(file) +
                          " ne s'écrit pas depuis un poste client.");
}

}  // namespace tavrin::couch_bridge
