#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/crm/leads/services/lead_pipeline.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
}  // namespace tavrin

namespace tavrin::crm {

class ActiviteService;
class LeadService;
class LeadJobQueue;

// A null service is the process-wide one; the lead service used for
// reloading is the screen's own unless one is given.
struct LeadDetailServices {
    LeadService* leads = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
    LeadPipeline::Services pipeline{};
    ActiviteService* activites = nullptr;  // the calendar opened for the lead
};

// One row of the history tab.
struct LeadHistoryEntry {
    QString icon;
    QRgb color = 0;
    QString title;
    DateTime date;
    QString badge;  // "Terminée", "Planifiée" or empty
    QString person;
};

// One lead in full: header with the status and priority menus, the actions
// bar, and the tabs "Détails", "Activités", "Historique". It stores
// nothing: each change goes to onUpdated (on the main thread), a confirmed
// deletion to onDeleted. The pipeline operations run on a worker, one at a
// time; the controls a user may not use are not shown.
class LeadDetailScreen : public QWidget {
    Q_OBJECT
public:
    LeadDetailScreen(Lead lead, std::function<void(const Lead&)> onUpdated, std::function<void()> onDeleted,
                     LeadDetailServices services = {}, QWidget* parent = nullptr);
    ~LeadDetailScreen() override;

    const Lead& currentLead() const { return current_; }
    bool reloading() const { return reloading_; }
    bool may(const std::string& feature) const { return rights_.contains(feature); }
    QTabWidget* tabs() const { return tabs_; }

    // What the controls run.
    void changeStatus(LeadStatus status);
    void changePriority(LeadPriority priorite);
    void showAssignAgentDialog();
    void assignAgent(const users::User& agent);
    void toggleActivityCompletion(const LeadActivity& a);
    void deleteActivity(const LeadActivity& a);
    void accepterDevis();
    void marquerCommandeLivree();
    void confirmDelete();
    void associateProspect();
    // The calendar for this lead; the lead is reloaded once it closes.
    QWidget* addActivity();
    // announce: tell "Lead mis à jour" once it is in (not after a refusal, whose message stays).
    void reloadLead(bool announce = true);

    static bool shouldShowActions(const Lead& l);
    // History events and activities, newest first; "Lead créé" alone when neither.
    static std::vector<LeadHistoryEntry> historyEntries(const Lead& l);
    static QString formatDate(const DateTime& t);  // "dd/MM/yyyy HH:mm"

private:
    void redraw();
    void rebuildDetails();
    void rebuildActivities();
    void rebuildHistory();
    void rebuildActions();
    void runOperation(std::function<std::optional<LeadPipelineMessage>(LeadPipeline&)> op);
    void deliverUpdate(const Lead& l);

    Lead current_;
    std::function<void(const Lead&)> onUpdated_;
    std::function<void()> onDeleted_;
    LeadDetailServices services_;
    std::shared_ptr<LeadService> ownService_;  // kept alive by its workers
    std::shared_ptr<LeadPipeline> pipeline_;
    std::unique_ptr<LeadJobQueue> jobs_;
    std::set<std::string> rights_;
    Subscription refresh_;
    bool reloading_ = false;

    QLabel* titre_ = nullptr;
    QLabel* prospectChip_ = nullptr;
    QLabel* montant_ = nullptr;
    QLabel* badge_ = nullptr;
    QToolButton* statusChip_ = nullptr;
    QToolButton* priorityChip_ = nullptr;
    QWidget* agentBlock_ = nullptr;
    QLabel* agentAvatar_ = nullptr;
    QLabel* agentName_ = nullptr;
    QWidget* actionsBar_ = nullptr;
    QHBoxLayout* actionsButtons_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QVBoxLayout* detailsLayout_ = nullptr;
    QVBoxLayout* activitiesLayout_ = nullptr;
    QVBoxLayout* historyLayout_ = nullptr;
};

}  // namespace tavrin::crm
