#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/repository/data_repository_core.h"
#include "core/repository/list_channel.h"
#include "features/conversation/models/internal_conversation.h"
#include "features/conversation/models/internal_message.h"

namespace tavrin {
class DadudService;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::notifications {
class NotificationService;
}

namespace tavrin::conversation {

// A chat operation refused before anything was written.
class ChatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The internal one-to-one chat. The store is chosen at each operation as
// for the in-app notifications: the LAN server's documents whenever this
// machine holds a LAN connection or has no database open, the local
// collections only with an open database and no connection. Each write
// sends only what it touched, named at the revision it read, so that two
// machines never undo each other's messages or counts. Operations block and
// run one at a time (callers use workers); the stream notifies on the main
// thread.
class ChatService {
public:
    static constexpr const char* kConversationsFile = "chat_conversations.json";
    static constexpr const char* kConversationsKey = "conversations";
    static constexpr const char* kMessagesKey = "messages";
    static constexpr const char* kNotSignedIn = "Utilisateur non connecté";
    static constexpr std::size_t kNoticeLength = 80;

    struct Options {
        DadudService* connection = nullptr;                          // null: the process-wide one
        IsarDatabaseService* database = nullptr;                     // null: the process-wide one
        notifications::NotificationService* notifications = nullptr;  // null: the process-wide one
        // The signed-in user's id, or none; empty: the user service's.
        std::function<std::optional<std::string>()> currentUserId{};
        std::chrono::milliseconds timeout{8000};
    };

    static ChatService& instance();
    explicit ChatService(Options options);
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    ListChannel<InternalConversation>& conversationsStream() { return stream_; }
    std::vector<InternalConversation> conversations() const;

    // The signed-in user's conversations, newest message first; never fails.
    void loadConversations();
    // The pair's conversation, made when there is none (on the server too: a
    // conversation the other side made meanwhile is returned instead).
    InternalConversation getOrCreateConversation(const std::string& currentName, const std::string& otherName,
                                                 const std::string& currentId, const std::string& otherId);
    // Stores the message, counts it unread for the recipient, and raises the
    // recipient's notification (its failure is dropped). Refuses a sender
    // other than the signed-in user; a failed message write raises. Once the
    // message is stored it is sent: a failed conversation update (unread
    // count, last message) is kept and retried at the next load or send.
    InternalMessage sendMessage(const std::string& conversationId, const std::string& recipientId,
                                const std::string& senderId, const std::string& senderName, const std::string& text);
    void markConversationAsRead(const std::string& conversationId, const std::string& userId);
    // Oldest first; empty on any failure.
    std::vector<InternalMessage> loadMessages(const std::string& conversationId);

    // "chat_msgs_" + the id with every character but letters, digits and
    // "_" replaced by "_" + ".json".
    static std::string messagesFile(const std::string& conversationId);
    // The text, or its first 80 characters followed by "…".
    static std::string noticeText(const std::string& text);

private:
    bool useRemote() const;
    IsarDatabaseService& database() const;
    notifications::NotificationService& notifications() const;
    std::optional<std::string> currentUserId() const;
    void requireSignedIn(const std::string& id) const;
    // Reads the conversations document afresh, lets change give the one
    // conversation to put (none: nothing to write), and puts it alone at the
    // revision read, again on a conflict. Answers what was put.
    std::optional<InternalConversation> writeConversation(
        const std::function<std::optional<InternalConversation>(const std::vector<InternalConversation>& fresh)>&
            change);
    // One stored message's mark on its conversation: unread for the
    // recipient, the last message's text, time and sender.
    struct ConversationBump {
        std::string conversationId, recipientId, senderId, text;
        DateTime sentAt;
    };
    // Writes the bump on the conversation (the held copy, or the server's
    // fresh one); raises when the write fails. The caller holds operations_.
    void applyBump(const ConversationBump& bump, const InternalConversation& held);
    // The bumps whose write failed, retried in order; those failing again stay.
    void retryPendingBumps();
    void putInList(const InternalConversation& c, bool toHead);
    void publishList();

    Options options_;
    DataRepositoryCore core_;
    std::mutex operations_;
    mutable std::mutex listMutex_;
    std::vector<InternalConversation> list_;
    std::vector<ConversationBump> pendingBumps_;  // under operations_
    ListChannel<InternalConversation> stream_;
};

}  // namespace tavrin::conversation
