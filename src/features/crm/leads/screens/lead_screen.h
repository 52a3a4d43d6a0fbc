#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/crm/leads/screens/lead_presentation.h"
#include "features/crm/leads/services/lead_pipeline.h"
#include "features/crm/leads/widgets/lead_form_dialog.h"
#include "platform/subscription.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class JournalOperationService;
class LumoTextField;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class LeadService;
class LeadListModel;
class LeadJobQueue;
class LeadDetailScreen;
class ActiviteService;

// A null service is the process-wide one; the lead service is the
// screen's own unless one is given.
struct LeadScreenServices {
    LeadService* leads = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
    LeadPipeline::Services pipeline{};                   // handed to the detail screen
    LeadFormServices form{};                             // handed to the lead form
    ActiviteService* activites = nullptr;                // the detail screen's calendar
    JournalOperationService* journal = nullptr;          // the deletion journal of the own lead service
};

// The sales pipeline: four figures over every lead, a search, a status and
// a priority filter, three sorts, the leads as cards; a card opens the
// detail screen, whose changes this screen stores; the floating button
// opens the lead form for users who may create.
class LeadScreen : public QWidget {
    Q_OBJECT
public:
    explicit LeadScreen(LeadScreenServices services = {}, QWidget* parent = nullptr);
    ~LeadScreen() override;

    void reload();
    void setSearch(const QString& text);
    void setStatusFilter(std::optional<LeadStatus> s);
    void setPriorityFilter(std::optional<LeadPriority> p);
    void setSort(LeadSortKey key);
    void clearFilters();
    std::vector<Lead> filteredLeads() const;
    const LeadFilter& filter() const { return filter_; }
    LeadService& service() const { return *services_.leads; }

    // The filter and sort dialogs (modal, waited for).
    void showFilterDialog();
    void showSortDialog();
    // The detail page for a lead, pushed on the page stack.
    LeadDetailScreen* openLeadDetail(const Lead& lead);
    // The lead form (modal, waited for).
    void showCreateLeadDialog();

    // What the detail screen and the form call back. The detail screen
    // stores its own changes: an updated lead is only shown here.
    void storeUpdated(const Lead& lead);
    void storeDeleted(const std::string& id);
    void storeNew(const Lead& lead, std::function<void(bool)> done);

    bool mayCreate() const { return mayCreate_; }
    bool mayDelete() const { return mayDelete_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void redraw();
    void placeFab();
    void write(std::function<void(LeadService&)> change, QString success, QString failurePrefix,
               std::function<void(bool)> done = {});

    LeadScreenServices services_;
    std::shared_ptr<LeadService> ownService_;  // kept alive by its workers
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<LeadJobQueue> writes_;
    // Each creation's and deletion's key, kept per lead until a press goes
    // through: a press again after a lost answer meets the first one.
    std::shared_ptr<LanActionsParDocument> actions_ = std::make_shared<LanActionsParDocument>();
    Subscription refresh_;
    Subscription terminology_;
    LeadFilter filter_;
    bool loading_ = true;
    bool mayCreate_ = false;
    bool mayDelete_ = false;

    QLabel* title_ = nullptr;
    QLabel* statTotal_ = nullptr;
    QLabel* statEnCours_ = nullptr;
    QLabel* statValeur_ = nullptr;
    QLabel* statTaux_ = nullptr;
    LumoTextField* searchField_ = nullptr;
    QPushButton* chip_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    LeadListModel* model_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace tavrin::crm
