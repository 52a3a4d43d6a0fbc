#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/crm/tickets/models/ticket.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrin {
class LanActionsParDocument;
class LumoTextField;
class RecordPatchSession;
namespace ventes {
class LatestLoad;
}
namespace users {
class UserService;
}
}  // namespace tavrin

namespace tavrin::crm {

class TicketService;

// Null: the process's one.
struct TicketScreensServices {
    TicketService* tickets = nullptr;
    users::UserService* users = nullptr;
    TicketService& ticketService() const;
    users::UserService& userService() const;
};

// Creates a ticket, or edits the main fields of one (kind, priority,
// subject, description, agent, tags) as a patch of the ticket as stored.
// Saves on a worker, then closes and runs onSaved. A creation keeps its
// identifier and its key until a press goes through; when it stored the
// ticket but its assignment failed, the dialog holds on to the new ticket:
// saving again assigns that one instead of creating a second.
class TicketFormDialog : public QDialog {
    Q_OBJECT
public:
    TicketFormDialog(std::optional<Ticket> ticket, std::function<void()> onSaved, TicketScreensServices services = {},
                     QWidget* parent = nullptr);
    ~TicketFormDialog() override;

    void save();
    bool isSaving() const { return saving_; }
    // The ticket a failed assignment left behind, if any.
    const std::optional<Ticket>& createdTicket() const { return created_; }

private:
    void setSaving(bool saving);
    void finished(bool creation);

    std::optional<Ticket> ticket_;
    std::function<void()> onSaved_;
    TicketScreensServices services_;
    std::unique_ptr<ventes::LatestLoad> save_;
    std::optional<Ticket> created_;
    std::string creationId_;
    std::shared_ptr<LanActionsParDocument> actions_;
    std::shared_ptr<RecordPatchSession> session_;
    bool saving_ = false;

    QComboBox* type_ = nullptr;
    QComboBox* priorite_ = nullptr;
    LumoTextField* sujet_ = nullptr;
    LumoTextField* description_ = nullptr;
    QLabel* sujetError_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QComboBox* agent_ = nullptr;
    LumoTextField* tags_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace tavrin::crm
