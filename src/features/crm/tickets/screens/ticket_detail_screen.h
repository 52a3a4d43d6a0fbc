#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "core/repository/lan_operation_key.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/crm/tickets/widgets/ticket_form_dialog.h"
#include "features/users/models/user.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
class RefreshFollower;
template <class T>
class PostedValueNotifier;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

// One support ticket in full, and where it is worked on: messages and
// internal notes, status, priority, assignment, edit and deletion, as the
// logged-in user's rights allow. Shows what the ticket service last loaded
// or changed; each change runs on a worker, then the page reads the ticket again.
class TicketDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Permissions {
        bool edit = false;
        bool changeStatus = false;
        bool close = false;
        bool assign = false;
        bool remove = false;
        bool reply = false;
    };

    explicit TicketDetailScreen(std::string ticketId, TicketScreensServices services = {},
                                PostedValueNotifier<int>* refreshCounter = nullptr, QWidget* parent = nullptr);
    ~TicketDetailScreen() override;

    void loadTicket();
    const std::optional<Ticket>& ticket() const { return ticket_; }
    const Permissions& permissions() const { return permissions_; }

    // What the input bar, the menu and its dialogs do.
    void addMessage();
    void changeStatus();
    void changePriority();
    void assignAgent();
    void deleteTicket();
    void editTicket();
    // The dialogs' answers.
    void applyStatus(StatutTicket statut);
    void applyPriority(PrioriteTicket priorite);
    // None: "Non assigné".
    void applyAgent(const std::optional<users::User>& agent);
    void confirmDelete();

signals:
    // The page asks to be left (the back button, a deletion).
    void leaveRequested();

private:
    void loadPermissions();
    void rebuild();
    void leave();
    // Runs work on a worker under the key of this action on the ticket
    // (kept across presses until one goes through; arguments: what the press
    // carries, a change of which keeps it), then reloads and confirms; an
    // error keeps the page.
    void runChange(const char* action, const std::string& arguments, std::function<void(TicketService&)> work,
                   QString confirmation, std::function<void()> onDone = {});

    std::string ticketId_;
    TicketScreensServices services_;
    RefreshFollower* follower_ = nullptr;  // a child of the page
    std::optional<Ticket> ticket_;
    bool loading_ = true;
    bool animated_ = false;
    Permissions permissions_;
    std::shared_ptr<LanActionsParDocument> actions_ = std::make_shared<LanActionsParDocument>();

    QLabel* title_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* notFound_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* inputBar_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QPlainTextEdit* messageField_ = nullptr;
    QPushButton* sendButton_ = nullptr;
};

}  // namespace tavrin::crm
