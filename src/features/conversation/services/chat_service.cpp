#include "features/conversation/services/chat_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::conversation {

namespace {

bool chatHasParticipant(const InternalConversation& c, const std::string& userId) {
    return std::find(c.participantIds.begin(), c.participantIds.end(), userId) != c.participantIds.end();
}

// Newest last message first; conversations without one after all others.
void chatSortConversations(std::vector<InternalConversation>& list) {
    std::stable_sort(list.begin(), list.end(), [](const InternalConversation& a, const InternalConversation& b) {
        if (!a.lastMessageAt) return false;
        if (!b.lastMessageAt) return true;
        return *a.lastMessageAt > *b.lastMessageAt;
    });
}

std::vector<InternalConversation> chatReadConversations(const Json& doc) {
    std::vector<InternalConversation> out;
    const Json* array = json::find(doc, ChatService::kConversationsKey);
    if (!array || array->is_null()) return out;
    if (!array->is_array()) throw LanWriteError(DataRepositoryCore::kReadFailed);
    out.reserve(array->size());
    for (const Json& element : *array) {
        try {
            out.push_back(InternalConversation::fromJson(element));
        } catch (const std::exception& e) {
            log::warning(std::string("Conversation illisible ignorée: ") + e.what());
        }
    }
    return out;
}

const InternalConversation* chatFind(const std::vector<InternalConversation>& list, const std::string& id) {
    for (const auto& c : list)
        if (c.id == id) return &c;
    return nullptr;
}

constexpr const char* kChatPasParticipant = "Vous ne participez pas à cette conversation";

// One send as stored: the message, its conversation as marked, and whether
// this call stored it (not a try already stored under its id).
struct ChatEnvoi {
    InternalMessage message;
    std::optional<InternalConversation> conversation;
    std::string recipientId;
    bool nouveau = false;
};

// The message and its mark on the conversation, in one transaction on the
// stored rows: the conversation as stored decides the recipient, and another
// machine's count made meanwhile stays counted.
ChatEnvoi chatEnvoyerSurLaBase(IsarDatabaseService& db, const std::string& id, const std::string& conversationId,
                               const std::string& senderId, const std::string& senderName, const std::string& text) {
    if (text.empty()) throw ChatError("Le message est vide");
    return db.runBatchedSyncEvents([&] {
        const auto c = db.getConversationById(conversationId);
        if (!c) throw ChatError("Conversation introuvable");
        if (!chatHasParticipant(*c, senderId)) throw ChatError(kChatPasParticipant);
        ChatEnvoi envoi{.recipientId = c->otherParticipantId(senderId)};
        if (auto deja = db.getChatMessageById(id)) {
            // A first try whose answer was lost: answered as it was stored.
            // An id met in another conversation is not this message.
            if (deja->conversationId != conversationId) throw ChatError("Identifiant de message déjà utilisé");
            envoi.message = std::move(*deja);
            envoi.conversation.emplace(*c);
            return envoi;
        }
        const DateTime now = DateTime::now();
        envoi.message = InternalMessage{.id = id,
                                        .conversationId = conversationId,
                                        .senderId = senderId,
                                        .senderName = senderName,
                                        .text = text,
                                        .sentAt = now};
        db.addChatMessage(envoi.message);
        CountsByUser counts = c->unreadCounts;
        const auto it = counts.find(envoi.recipientId);
        counts[envoi.recipientId] = (it == counts.end() ? 0 : it->second) + 1;
        envoi.conversation.emplace(c->copyWith(std::move(counts), {.lastMessageText = text,
                                                            .lastMessageAt = now,
                                                            .lastSenderId = senderId,
                                                            .updatedAt = now}));
        db.updateConversation(*envoi.conversation);
        envoi.nouveau = true;
        return envoi;
    });
}

notifications::NewNotification chatNotice(const ChatEnvoi& envoi) {
    const InternalMessage& m = envoi.message;
    return {.userId = envoi.recipientId,
            .type = notifications::NotificationType::newMessage,
            .title = "Message de " + m.senderName,
            .message = ChatService::noticeText(m.text),
            .targetId = m.conversationId,
            .metadata = Json{{"senderId", m.senderId}, {"conversationId", m.conversationId}}};
}

// The pair's stored conversation, or the one made under id.
InternalConversation chatOuvrirSurLaBase(IsarDatabaseService& db, const std::string& id, const std::string& currentId,
                                         const std::string& currentName, const std::string& otherId,
                                         const std::string& otherName) {
    if (otherId.empty() || otherId == currentId) throw ChatError("Choisissez un autre utilisateur");
    return db.runBatchedSyncEvents([&] {
        for (auto& c : db.getConversations())
            if (chatHasParticipant(c, currentId) && chatHasParticipant(c, otherId)) return c;
        const DateTime now = DateTime::now();
        InternalConversation made{.id = id, .participantIds = {currentId, otherId}, .createdAt = now, .updatedAt = now};
        made.participantNames[currentId] = currentName;
        made.participantNames[otherId] = otherName;
        db.addConversation(made);
        return made;
    });
}

// The user's count cleared on the stored conversation; none when it is not stored.
std::optional<InternalConversation> chatMarquerLuSurLaBase(IsarDatabaseService& db, const std::string& conversationId,
                                                           const std::string& userId) {
    return db.runBatchedSyncEvents([&]() -> std::optional<InternalConversation> {
        const auto c = db.getConversationById(conversationId);
        if (!c) return std::nullopt;
        if (!chatHasParticipant(*c, userId)) throw ChatError(kChatPasParticipant);
        if (c->getUnreadCount(userId) == 0) return *c;
        CountsByUser counts = c->unreadCounts;
        counts[userId] = 0;
        InternalConversation cleared = c->copyWith(std::move(counts));
        db.updateConversation(cleared);
        return cleared;
    });
}

// A rule's refusal reaches the client machine with its text.
template <typename F>
Json chatRefusable(F&& f) {
    try {
        return f();
    } catch (const ChatError& e) {
        throw LanOperationRefused(e.what());
    }
}

// The user the request acts for, written in args under idKey (and nameKey):
// the calling account, or the user a machine names, who must be a known,
// active account; the name is always the server's.
void chatAuNomDeLAppelant(IsarDatabaseService& db, const LanOperationCaller& caller, Json& args, const char* idKey,
                          const char* nameKey = nullptr) {
    users::enregistrerAuNomDeLAppelant(args, caller, users::acteurDeLOperation(db, caller), idKey, nameKey);
    const std::string id = json::stringOr(args, idKey, "");
    for (const auto& u : db.getUsers()) {
        if (u.id != id) continue;
        if (!u.isActive) break;
        if (nameKey) args[nameKey] = u.fullName();
        return;
    }
    throw LanOperationRefused("Compte inconnu ou inactif");
}

}  // namespace

void registerChatLanOperations(LanOperationRegistry& registry) {
    // Every account chats; the sender, the reader and the creator are the
    // account asking (a till names its signed-in user), whatever the screen sent.
    registry.add(kOpChatOuvrir, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     Json a = args;
                     chatAuNomDeLAppelant(db, caller, a, "currentId", "currentName");
                     const std::string otherId = json::requireString(a, "otherId");
                     std::string otherName = json::stringOr(a, "otherName", "");
                     bool found = false;
                     for (const auto& u : db.getUsers()) {
                         if (u.id != otherId) continue;
                         if (!u.isActive) throw LanOperationRefused("Ce compte est désactivé");
                         otherName = u.fullName();
                         found = true;
                     }
                     if (!found) throw LanOperationRefused("Utilisateur introuvable");
                     return chatRefusable([&] {
                         return Json{{"conversation",
                                      chatOuvrirSurLaBase(db, json::requireString(a, "id"),
                                                          json::requireString(a, "currentId"),
                                                          json::stringOr(a, "currentName", ""), otherId, otherName)
                                          .toJson()}};
                     });
                 });
    registry.add(kOpChatEnvoyer, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     Json a = args;
                     chatAuNomDeLAppelant(db, caller, a, "senderId", "senderName");
                     const ChatEnvoi envoi = [&] {
                         try {
                             return chatEnvoyerSurLaBase(db, json::requireString(a, "id"),
                                                         json::requireString(a, "conversationId"),
                                                         json::requireString(a, "senderId"),
                                                         json::stringOr(a, "senderName", ""),
                                                         json::stringOr(a, "text", ""));
                         } catch (const ChatError& e) {
                             throw LanOperationRefused(e.what());
                         }
                     }();
                     if (envoi.nouveau) {
                         try {
                             const auto notice = chatNotice(envoi);
                             const DateTime now = DateTime::now();
                             db.addNotification({.id = timedId("notif", now),
                                                 .type = notice.type,
                                                 .title = notice.title,
                                                 .message = notice.message,
                                                 .targetId = notice.targetId,
                                                 .userId = notice.userId,
                                                 .createdAt = now,
                                                 .metadata = notice.metadata});
                         } catch (const std::exception& e) {
                             log::warning(std::string("Notification de message non créée: ") + e.what());
                         }
                     }
                     Json r{{"message", envoi.message.toJson()}};
                     if (envoi.conversation) r["conversation"] = envoi.conversation->toJson();
                     return r;
                 });
    registry.add(kOpChatMarquerLu, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     Json a = args;
                     chatAuNomDeLAppelant(db, caller, a, "userId");
                     return chatRefusable([&] {
                         const auto c = chatMarquerLuSurLaBase(db, json::requireString(a, "conversationId"),
                                                               json::requireString(a, "userId"));
                         return c ? Json{{"conversation", c->toJson()}} : Json::object();
                     });
                 });
    // A new conversation or message never lands on a stored one; a message
    // and a reading name a stored conversation of the caller's (a
    // participant's: no right reaches another's).
    // A till sends a message's text and its conversation: the rest is the server's.
    lanRecordServerFields({.collection = "chat_messages", .byOperation = {"senderId", "senderName", "sentAt"}});
    lanRecordServerFields({.collection = "conversations",
                           .byOperation = {"createdAt", "updatedAt", "lastMessageAt", "participantIds",
                                           "lastSenderId"}});
    lanOperationCreates(registry, kOpChatOuvrir, {.collection = "conversations", .idArgument = "id",
                                                  .exists = "Identifiant de conversation déjà utilisé"});
    lanOperationCreates(registry, kOpChatEnvoyer, {.collection = "chat_messages", .idArgument = "id",
                                                   .exists = "Identifiant de message déjà utilisé"});
    const LanOperationRecord conversation{.collection = "conversations", .idArgument = "conversationId",
                                          .missing = "Conversation introuvable", .ownerField = "participantIds",
                                          .notYours = kChatPasParticipant};
    registry.actsOn(kOpChatEnvoyer, conversation);
    registry.actsOn(kOpChatMarquerLu, conversation);
}

ChatService& ChatService::instance() {
    static ChatService service{Options{}};
    return service;
}

ChatService::ChatService(Options options)
    : options_(std::move(options)),
      core_({.connection = options_.connection ? options_.connection : &DadudService::instance(),
             .readTimeout = options_.timeout,
             .writeTimeout = options_.timeout,
             .database = options_.database}) {}

IsarDatabaseService& ChatService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

notifications::NotificationService& ChatService::notifications() const {
    return options_.notifications ? *options_.notifications : notifications::NotificationService::instance();
}

std::optional<std::string> ChatService::currentUserId() const {
    if (options_.currentUserId) return options_.currentUserId();
    const auto& user = users::UserService::instance().signedInUser();
    if (!user) return std::nullopt;
    return user->id;
}

void ChatService::requireSignedIn(const std::string& id) const {
    const auto me = currentUserId();
    if (!me || me->empty() || *me != id) throw ChatError(kNotSignedIn);
}

bool ChatService::useRemote() const {
    if (core_.connection().endpoint()) return true;
    const IsarDatabaseService& db = database();
    return !(db.isInitialized() && db.hasDatabase());
}

std::string ChatService::messagesFile(const std::string& conversationId) {
    std::string name = conversationId;
    for (char& ch : name) {
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        if (!kept) ch = '_';
    }
    return "chat_msgs_" + name + ".json";
}

std::string ChatService::noticeText(const std::string& text) {
    // Characters, not bytes: a cut never splits an accented letter.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == kNoticeLength) return text.substr(0, i) + "…";
        ++count;
    }
    return text;
}

std::vector<InternalConversation> ChatService::conversations() const {
    std::lock_guard lock(listMutex_);
    return list_;
}

void ChatService::publishList() { stream_.publish(conversations()); }

void ChatService::putInList(const InternalConversation& c, bool toHead) {
    std::lock_guard lock(listMutex_);
    const auto it = std::find_if(list_.begin(), list_.end(), [&](const InternalConversation& x) { return x.id == c.id; });
    if (it == list_.end()) {
        list_.insert(list_.begin(), c);
    } else if (toHead) {
        list_.erase(it);
        list_.insert(list_.begin(), c);
    } else {
        *it = InternalConversation(c);
    }
}

void ChatService::loadConversations() {
    std::lock_guard serial(operations_);
    const auto me = currentUserId();
    if (!me || me->empty()) return;
    try {
        std::vector<InternalConversation> loaded;
        if (useRemote()) {
            const std::optional<Json> doc = core_.readFresh(kConversationsFile);
            if (!doc) {
                // No document yet: start it empty.
                core_.raiseForStatus(core_.putRecords(kConversationsFile, kConversationsKey, Json::array(), {}));
            } else {
                loaded = chatReadConversations(*doc);
            }
        } else {
            loaded = database().getConversationsForUser(*me);
        }
        std::erase_if(loaded, [&](const InternalConversation& c) { return !chatHasParticipant(c, *me); });
        chatSortConversations(loaded);
        std::lock_guard lock(listMutex_);
        list_ = std::move(loaded);
    } catch (const std::exception&) {
        return;
    }
    publishList();
}

Json ChatService::onServer(const char* operation, const Json& args) {
    try {
        return core_.runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        throw ChatError(e.what());
    }
}

InternalConversation ChatService::getOrCreateConversation(const std::string& currentName, const std::string& otherName,
                                                          const std::string& currentId, const std::string& otherId,
                                                          const std::string& conversationId) {
    requireSignedIn(currentId);
    loadConversations();
    std::lock_guard serial(operations_);
    for (const auto& c : conversations())
        if (chatHasParticipant(c, currentId) && chatHasParticipant(c, otherId)) return c;

    const std::string id = conversationId.empty() ? timedId("conv", DateTime::now()) : conversationId;
    std::optional<InternalConversation> made;
    if (useRemote()) {
        made.emplace(InternalConversation::fromJson(onServer(kOpChatOuvrir, Json{{"id", id},
                                                                          {"currentId", currentId},
                                                                          {"currentName", currentName},
                                                                          {"otherId", otherId},
                                                                          {"otherName", otherName}})
                                                  .at("conversation")));
    } else {
        made.emplace(chatOuvrirSurLaBase(database(), id, currentId, currentName, otherId, otherName));
    }
    putInList(*made, /*toHead=*/true);
    publishList();
    return *made;
}

InternalMessage ChatService::sendMessage(const std::string& conversationId, const std::string& /*recipientId*/,
                                         const std::string& senderId, const std::string& senderName,
                                         const std::string& text, const std::string& messageId) {
    requireSignedIn(senderId);
    std::lock_guard serial(operations_);
    const std::string id = messageId.empty() ? timedId("msg", DateTime::now()) : messageId;
    std::optional<ChatEnvoi> resultat;
    if (useRemote()) {
        // The server stores it, marks the conversation and notifies the recipient.
        const Json r = onServer(kOpChatEnvoyer, Json{{"id", id},
                                                     {"conversationId", conversationId},
                                                     {"senderId", senderId},
                                                     {"senderName", senderName},
                                                     {"text", text}});
        ChatEnvoi& envoi = resultat.emplace();
        envoi.message = InternalMessage::fromJson(r.at("message"));
        if (const Json* c = json::find(r, "conversation"); c && c->is_object())
            envoi.conversation.emplace(InternalConversation::fromJson(*c));
    } else {
        resultat.emplace(chatEnvoyerSurLaBase(database(), id, conversationId, senderId, senderName, text));
        if (resultat->nouveau) {
            try {
                notifications().createNotification(chatNotice(*resultat));
            } catch (const std::exception& e) {
                log::warning(std::string("Notification de message non créée: ") + e.what());
            }
        }
    }
    const ChatEnvoi& envoi = *resultat;
    if (envoi.conversation && chatHasParticipant(*envoi.conversation, senderId)) {
        bool held = false;
        {
            std::lock_guard lock(listMutex_);
            held = chatFind(list_, conversationId) != nullptr;
        }
        if (held) {
            putInList(*envoi.conversation, /*toHead=*/true);
            publishList();
        }
    }
    return envoi.message;
}

void ChatService::markConversationAsRead(const std::string& conversationId, const std::string& userId) {
    std::lock_guard serial(operations_);
    std::optional<InternalConversation> held;
    {
        std::lock_guard lock(listMutex_);
        if (const auto* c = chatFind(list_, conversationId)) held.emplace(*c);
    }
    if (!held || held->getUnreadCount(userId) == 0) return;
    // Cleared on the stored conversation: a message counted since the list's
    // load stays as it is stored (its text, its time), only this count goes.
    std::optional<InternalConversation> stored;
    if (useRemote()) {
        const Json r = onServer(kOpChatMarquerLu, Json{{"conversationId", conversationId}, {"userId", userId}});
        if (const Json* c = json::find(r, "conversation"); c && c->is_object())
            stored.emplace(InternalConversation::fromJson(*c));
    } else {
        if (auto c = chatMarquerLuSurLaBase(database(), conversationId, userId)) stored.emplace(std::move(*c));
    }
    if (!stored) return;
    putInList(*stored, /*toHead=*/false);
    publishList();
}

std::vector<InternalMessage> ChatService::loadMessages(const std::string& conversationId) {
    std::lock_guard serial(operations_);
    std::vector<InternalMessage> out;
    try {
        if (useRemote()) {
            const std::string file = messagesFile(conversationId);
            const std::optional<Json> doc = core_.readFresh(file);
            // A message document can be long: no copy of it is kept.
            core_.forget(file);
            if (!doc) return {};
            const Json* array = json::find(*doc, kMessagesKey);
            if (array && array->is_array()) {
                out.reserve(array->size());
                for (const Json& element : *array) {
                    try {
                        out.push_back(InternalMessage::fromJson(element));
                    } catch (const std::exception& e) {
                        log::warning(std::string("Message illisible ignoré: ") + e.what());
                    }
                }
            }
        } else {
            out = database().getChatMessagesByConversation(conversationId);
        }
    } catch (const std::exception&) {
        return {};
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const InternalMessage& a, const InternalMessage& b) { return a.sentAt < b.sentAt; });
    return out;
}

}  // namespace tavrin::conversation
