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
class LanOperationRegistry;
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

// The chat's writes on the server machine: a client machine asks for them by
// name and key, and the server names the sender after the calling account.
inline constexpr const char* kOpChatOuvrir = "chat.ouvrirConversation";
inline constexpr const char* kOpChatEnvoyer = "chat.envoyer";
inline constexpr const char* kOpChatMarquerLu = "chat.marquerLu";
void registerChatLanOperations(LanOperationRegistry& registry);

// The internal one-to-one chat. The store is chosen at each operation as
// for the in-app notifications: the LAN server whenever this machine holds a
// LAN connection or has no database open, the local collections only with an
// open database and no connection. Reads take the server's documents; each
// write is an operation on the stored conversation (the server's, through
// its keyed operation route), so that two machines never undo each other's
// messages or counts. Operations block and run one at a time (callers use
// workers); the stream notifies on the main thread.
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
    // conversationId: the id of the conversation to make, kept by the caller
    // across the retries of one action (empty: a new one).
    InternalConversation getOrCreateConversation(const std::string& currentName, const std::string& otherName,
                                                 const std::string& currentId, const std::string& otherId,
                                                 const std::string& conversationId = {});
    // Stores the message and, with it, its mark on the stored conversation
    // (unread for the other participant, the last message), then raises the
    // recipient's notification (its failure is dropped). messageId is the
    // user's action: a message already stored under it (a first try whose
    // answer was lost) is answered as stored, never posted, counted or
    // notified twice (empty: a new id). Refuses a sender other than the
    // signed-in user, a conversation that is not stored ("Conversation
    // introuvable") or not the sender's; a failed write raises. recipientId
    // is what the caller believes: the stored conversation decides.
    InternalMessage sendMessage(const std::string& conversationId, const std::string& recipientId,
                                const std::string& senderId, const std::string& senderName, const std::string& text,
                                const std::string& messageId = {});
    // Sets the user's unread count of the stored conversation to 0 (nothing
    // is written when it is 0 already).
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
    // The server's operation under this thread's action key; a refusal of
    // its rules is a ChatError with the server's text.
    Json onServer(const char* operation, const Json& args);
    void putInList(const InternalConversation& c, bool toHead);
    void publishList();

    Options options_;
    DataRepositoryCore core_;
    std::mutex operations_;
    mutable std::mutex listMutex_;
    std::vector<InternalConversation> list_;
    ListChannel<InternalConversation> stream_;
};

}  // namespace tavrin::conversation
