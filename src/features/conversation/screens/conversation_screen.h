#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/conversation/models/internal_conversation.h"
#include "features/conversation/models/internal_message.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {
class AppTerminologyService;
class LanActionsParDocument;
}
namespace tavrin::users {
class UserService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::conversation {

class ChatService;

// "09:05"; "Aujourd'hui", "Hier" or "05/03/2025"; same calendar day.
QString conversationFormatTime(const DateTime& t);
QString conversationFormatDate(const DateTime& t, const DateTime& now);
bool conversationIsSameDay(const DateTime& a, const DateTime& b);

// The round badge of a name: its initials in its colour.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(QString name, int size, QWidget* parent = nullptr);
    void setName(QString name);
    QString name() const { return name_; }
    static QString initials(const QString& name);
    static QRgb colorFor(const QString& name);
    static void paint(QPainter& p, const QRect& box, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

// The accounts offered for a new conversation, searched as typed; closes
// with the chosen one.
class UserPickerDialog : public QDialog {
    Q_OBJECT
public:
    UserPickerDialog(std::vector<users::User> users, QWidget* parent = nullptr);
    const std::optional<users::User>& chosen() const { return chosen_; }
    // The users shown for the search text.
    std::vector<users::User> shownUsers() const { return shown_; }
    void choose(int row);

private:
    void filter(const QString& text);

    std::vector<users::User> users_;
    std::vector<users::User> shown_;
    std::optional<users::User> chosen_;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* none_;
};

struct ConversationScreenServices {
    ChatService* chat = nullptr;                  // null: the process-wide one
    users::UserService* users = nullptr;          // null: the process-wide one
    AppTerminologyService* terminology = nullptr;  // null: the process-wide one
};

class ConversationListModel;
class MessageListModel;

// The internal chat page: the signed-in user's conversations on the left,
// the open one on the right with its messages and the input bar; a refresh
// every 8 s on the device clock.
class ConversationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshInterval{8};

    explicit ConversationScreen(ConversationScreenServices services = {}, QWidget* parent = nullptr);
    ~ConversationScreen() override;

    const std::vector<InternalConversation>& displayedConversations() const { return conversations_; }
    const std::optional<InternalConversation>& selectedConversation() const { return selected_; }
    const std::vector<InternalMessage>& displayedMessages() const { return messages_; }
    bool messagesLoading() const { return messagesLoading_; }
    QPlainTextEdit* input() const { return input_; }
    QListView* conversationList() const { return conversationList_; }
    QListView* messageList() const { return messageList_; }

    void selectConversation(const InternalConversation& c);
    void openNewConversation();
    // The accounts the picker offers: every active account but mine.
    std::vector<users::User> pickableUsers() const;
    // The picker while it is open (tests answer it).
    UserPickerDialog* picker() const { return picker_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatService& chat() const;
    users::UserService& userService() const;
    AppTerminologyService& terminology() const;
    std::optional<users::User> me() const;
    void loadConversations();
    void onConversationsUpdated(const std::vector<InternalConversation>& list);
    void loadMessages(const std::string& conversationId, bool silent);
    void sendMessage();
    void scrollToBottom();
    void onTerminologyChanged();
    void refreshTick();
    void showConversations();
    void showMessages();
    void growInput();

    ConversationScreenServices services_;
    std::vector<InternalConversation> conversations_;
    std::optional<InternalConversation> selected_;
    std::vector<InternalMessage> messages_;
    bool conversationsLoading_ = true;
    bool messagesLoading_ = false;
    bool refreshRunning_ = false;
    // A send whose answer did not come (conversation, message id): the next
    // press in that conversation is the same send, even with its text
    // corrected, so that a message whose answer was lost is stored once.
    // Another conversation or a send that went through is a new action.
    std::optional<std::pair<std::string, std::string>> envoiEnAttente_;
    // The conversation being opened with a user (user, conversation id),
    // kept until it opens.
    std::optional<std::pair<std::string, std::string>> ouvertureEnAttente_;
    // The writes' keys, shared with the workers that run them.
    std::shared_ptr<LanActionsParDocument> actions_;

    QLabel* title_;
    QStackedWidget* listStack_;
    QLabel* emptyText_;
    QListView* conversationList_;
    ConversationListModel* conversationModel_;
    QStackedWidget* chatStack_;
    Avatar* headerAvatar_;
    QLabel* headerName_;
    QStackedWidget* messageStack_;
    QListView* messageList_;
    MessageListModel* messageModel_;
    QPlainTextEdit* input_;
    QToolButton* send_;
    UserPickerDialog* picker_ = nullptr;

    std::unique_ptr<ventes::LatestLoad> conversationsLoad_;
    std::unique_ptr<ventes::LatestLoad> messagesLoad_;
    std::unique_ptr<ventes::LatestLoad> refreshLoad_;
    Subscription stream_;
    Subscription terminologyWatch_;
    Subscription timer_;
};

}  // namespace tavrin::conversation
