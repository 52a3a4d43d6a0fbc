#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/contact.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/models/prospect.h"
#include "features/users/models/user.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrin {
class IsarDatabaseService;
class LumoTextField;
class MessagingService;
namespace notifications {
class NotificationService;
}
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class ProspectService;

// A null service is the process-wide one; the prospect service is the
// dialog's own unless one is given.
struct LeadFormServices {
    IsarDatabaseService* database = nullptr;
    ProspectService* prospects = nullptr;
    users::UserService* users = nullptr;
    notifications::NotificationService* notifications = nullptr;
    const MessagingService* messaging = nullptr;
};

// A contact the picker offers: a client or a prospect.
struct LeadContactEntry {
    std::string id;
    std::string nom;  // the client's display name, the prospect's family name
    bool client = false;
};

// Creates a lead. The opener's save callback stores it and answers, on the
// main thread, whether it did; only then does the dialog close and the
// chosen agent get the assignment notice, so nobody hears of a lead that
// was never stored. A refused store keeps the dialog open with its fields.
class LeadFormDialog : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(bool stored)>;
    using SaveCallback = std::function<void(const Lead& lead, Done done)>;

    explicit LeadFormDialog(SaveCallback onSave, LeadFormServices services = {}, QWidget* parent = nullptr);
    ~LeadFormDialog() override;

    // The pickers' choices, as a tap in them makes them.
    void chooseContact(const LeadContactEntry& entry);
    void clearContact();
    void chooseAgent(const users::User& agent);
    void clearAgent();
    // "Nouveau prospect": the prospect form, then the lists again; the
    // prospect it stored becomes the contact.
    void createNewProspect();
    // The picker dialogs (modal, waited for).
    void selectProspect();
    void selectAgent();
    // Validates and hands the lead to the save callback.
    void saveLead();

    const std::vector<LeadContactEntry>& contacts() const { return contacts_; }
    const std::vector<users::User>& agents() const { return users_; }
    const std::optional<Lead>& lastBuilt() const { return lastBuilt_; }
    std::optional<std::string> chosenContactId() const { return contactId_; }
    std::optional<std::string> chosenContactName() const { return contactNom_; }

    // Reads the lists on a worker; a failure leaves them as they were.
    void loadData(std::function<void()> then = {});

    // The notice to the agent of a stored lead, on a worker; the outcome
    // is shown on `context` while it lives.
    static void sendLeadAssignmentNotification(QWidget* context, const Lead& lead, const users::User& agent,
                                               std::optional<std::string> entreprise, LeadFormServices services);

private:
    Lead buildLead() const;
    bool validate();
    void refreshPickers();

    SaveCallback onSave_;
    LeadFormServices services_;
    std::shared_ptr<ProspectService> ownProspects_;  // kept alive by its workers
    std::unique_ptr<ventes::LatestLoad> load_;
    std::vector<Prospect> prospects_;
    std::vector<LeadContactEntry> contacts_;
    std::vector<users::User> users_;
    std::optional<std::string> contactId_;
    std::optional<std::string> contactNom_;
    std::optional<std::string> agentId_;
    std::optional<std::string> agentNom_;
    std::optional<Lead> lastBuilt_;
    // The new lead's identifier, drawn at the first save and kept until one
    // stores it: a save again after a lost answer finds the lead stored.
    std::string idCreation_;
    bool saving_ = false;

    LumoTextField* titre_ = nullptr;
    LumoTextField* description_ = nullptr;
    LumoTextField* montant_ = nullptr;
    LumoTextField* probabilite_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* priorite_ = nullptr;
    QComboBox* source_ = nullptr;
    QPushButton* contactButton_ = nullptr;
    QPushButton* contactClear_ = nullptr;
    QPushButton* agentButton_ = nullptr;
    QPushButton* agentClear_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace tavrin::crm
