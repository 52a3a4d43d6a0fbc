#include "features/conversation/services/chat_service.h"

#include <algorithm>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "features/notifications/services/notification_service.h"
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

}  // namespace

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
    retryPendingBumps();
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

std::optional<InternalConversation> ChatService::writeConversation(
    const std::function<std::optional<InternalConversation>(const std::vector<InternalConversation>&)>& change) {
    std::optional<InternalConversation> put;
    core_.retryWhileConflicting(kConversationsFile, [&]() -> int {
        const std::optional<Json> doc = core_.readFresh(kConversationsFile);
        const std::vector<InternalConversation> fresh = doc ? chatReadConversations(*doc) : std::vector<InternalConversation>{};
        put = change(fresh);
        if (!put) return 200;
        Json records = Json::array();
        records.push_back(put->toJson());
        return core_.putRecords(kConversationsFile, kConversationsKey, std::move(records),
                                doc ? DataRepositoryCore::revisionIn(*doc) : std::string{});
    });
    return put;
}

InternalConversation ChatService::getOrCreateConversation(const std::string& currentName, const std::string& otherName,
                                                          const std::string& currentId, const std::string& otherId) {
    requireSignedIn(currentId);
    loadConversations();
    std::lock_guard serial(operations_);
    const auto pairOf = [&](const InternalConversation& c) {
        return chatHasParticipant(c, currentId) && chatHasParticipant(c, otherId);
    };
    for (const auto& c : conversations())
        if (pairOf(c)) return c;

    const DateTime now = DateTime::now();
    InternalConversation made{.id = timedId("conv", now),
                              .participantIds = {currentId, otherId},
                              .createdAt = now,
                              .updatedAt = now};
    made.participantNames[currentId] = currentName;
    made.participantNames[otherId] = otherName;
    if (useRemote()) {
        // The other side may have opened it since the load: theirs is the one.
        std::optional<InternalConversation> existing;
        writeConversation([&](const std::vector<InternalConversation>& fresh) -> std::optional<InternalConversation> {
            existing.reset();
            for (const auto& c : fresh) {
                if (pairOf(c)) {
                    existing.emplace(c);
                    return std::nullopt;
                }
            }
            return made;
        });
        if (existing) made = InternalConversation(*existing);
    } else {
        database().addConversation(made);
    }
    putInList(made, /*toHead=*/true);
    publishList();
    return made;
}

InternalMessage ChatService::sendMessage(const std::string& conversationId, const std::string& recipientId,
                                         const std::string& senderId, const std::string& senderName,
                                         const std::string& text) {
    requireSignedIn(senderId);
    std::lock_guard serial(operations_);
    const DateTime now = DateTime::now();
    const InternalMessage message{.id = timedId("msg", now),
                                  .conversationId = conversationId,
                                  .senderId = senderId,
                                  .senderName = senderName,
                                  .text = text,
                                  .sentAt = now};
    const bool remote = useRemote();
    if (remote) {
        // Alone: the server keeps the messages already there.
        Json records = Json::array();
        records.push_back(message.toJson());
        DataRepositoryCore::raiseForStatus(core_.putRecords(messagesFile(conversationId), kMessagesKey, records, {}));
    } else {
        database().addChatMessage(message);
    }

    std::optional<InternalConversation> held;
    {
        std::lock_guard lock(listMutex_);
        if (const auto* c = chatFind(list_, conversationId)) held.emplace(*c);
    }
    if (held) {
        // Earlier marks first, so that the last message shown is this one.
        retryPendingBumps();
        const ConversationBump bump{.conversationId = conversationId,
                                    .recipientId = recipientId,
                                    .senderId = senderId,
                                    .text = text,
                                    .sentAt = message.sentAt};
        const bool waiting = std::any_of(pendingBumps_.begin(), pendingBumps_.end(),
                                         [&](const ConversationBump& b) { return b.conversationId == conversationId; });
        if (waiting) {
            pendingBumps_.push_back(bump);
        } else {
            try {
                applyBump(bump, *held);
            } catch (const std::exception& e) {
                // The message is stored: reporting a failure would have it sent again.
                log::warning(std::string("Conversation non mise à jour, nouvel essai au prochain chargement: ") +
                             e.what());
                pendingBumps_.push_back(bump);
            }
        }
    }

    try {
        notifications().createNotification({.userId = recipientId,
                                            .type = notifications::NotificationType::newMessage,
                                            .title = "Message de " + senderName,
                                            .message = noticeText(text),
                                            .targetId = conversationId,
                                            .metadata = Json{{"senderId", senderId}, {"conversationId", conversationId}}});
    } catch (const std::exception& e) {
        log::warning(std::string("Notification de message non créée: ") + e.what());
    }
    return message;
}

void ChatService::applyBump(const ConversationBump& b, const InternalConversation& held) {
    const auto bumped = [&](const InternalConversation& base) {
        CountsByUser counts = base.unreadCounts;
        const auto it = counts.find(b.recipientId);
        counts[b.recipientId] = (it == counts.end() ? 0 : it->second) + 1;
        return base.copyWith(std::move(counts), {.lastMessageText = b.text,
                                                 .lastMessageAt = b.sentAt,
                                                 .lastSenderId = b.senderId,
                                                 .updatedAt = b.sentAt});
    };
    InternalConversation updated = bumped(held);
    if (useRemote()) {
        // On the server's fresh copy: another machine's count stays counted.
        updated = *writeConversation([&](const std::vector<InternalConversation>& fresh) {
            const auto* c = chatFind(fresh, b.conversationId);
            return std::optional(bumped(c ? *c : held));
        });
    } else {
        database().updateConversation(updated);
    }
    putInList(updated, /*toHead=*/true);
    publishList();
}

void ChatService::retryPendingBumps() {
    std::vector<ConversationBump> still;
    std::set<std::string> blocked;  // a conversation whose earlier mark failed keeps its order
    for (const auto& b : pendingBumps_) {
        std::optional<InternalConversation> held;
        {
            std::lock_guard lock(listMutex_);
            if (const auto* c = chatFind(list_, b.conversationId)) held.emplace(*c);
        }
        if (!held) continue;  // no longer ours to mark
        if (!blocked.count(b.conversationId)) {
            try {
                applyBump(b, *held);
                continue;
            } catch (const std::exception& e) {
                log::warning(std::string("Conversation toujours non mise à jour: ") + e.what());
            }
        }
        blocked.insert(b.conversationId);
        still.push_back(b);
    }
    pendingBumps_ = std::move(still);
}

void ChatService::markConversationAsRead(const std::string& conversationId, const std::string& userId) {
    std::lock_guard serial(operations_);
    std::optional<InternalConversation> held;
    {
        std::lock_guard lock(listMutex_);
        if (const auto* c = chatFind(list_, conversationId)) held.emplace(*c);
    }
    if (!held || held->getUnreadCount(userId) == 0) return;
    const auto cleared = [&](const InternalConversation& base) {
        CountsByUser counts = base.unreadCounts;
        counts[userId] = 0;
        return base.copyWith(std::move(counts));
    };
    InternalConversation updated = cleared(*held);
    putInList(updated, /*toHead=*/false);
    if (useRemote()) {
        // The fresh copy keeps what another machine added since our load.
        updated = *writeConversation([&](const std::vector<InternalConversation>& fresh) {
            const auto* c = chatFind(fresh, conversationId);
            return std::optional(cleared(c ? *c : *held));
        });
        putInList(updated, /*toHead=*/false);
    } else {
        database().updateConversation(updated);
    }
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
