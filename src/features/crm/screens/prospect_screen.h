#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/crm/models/prospect.h"
#include "platform/subscription.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {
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

class ProspectService;
class ProspectListModel;

// A null service is the process-wide one; the prospect service is the
// screen's own unless one is given.
struct ProspectScreenServices {
    ProspectService* prospects = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
};

// The CRM's prospect directory: four figures, a search with status chips
// and a source menu, the matching prospects as cards, a details sheet with
// the conversion into a client, and the add dialog for users who may create.
class ProspectScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProspectScreen(ProspectScreenServices services = {}, QWidget* parent = nullptr);
    ~ProspectScreen() override;

    void reload();
    void setSearch(const QString& text);
    void setStatusFilter(const QString& label);
    void setSourceFilter(const QString& label);
    std::vector<Prospect> filteredProspects() const;
    ProspectService& service() const { return *services_.prospects; }

    // The details sheet (opened without waiting), the conversion asked from
    // it (after a confirmation) and the add dialog.
    QWidget* showProspectDetails(const Prospect& p);
    void convertToClient(const Prospect& p);
    void showAddProspectDialog();

    bool mayCreate() const { return mayCreate_; }
    bool mayEdit() const { return mayEdit_; }
    bool mayConvert() const { return mayConvert_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void redraw();
    void placeFab();

    ProspectScreenServices services_;
    // Shared with the workers, so that closing the page mid-load frees it only after them.
    std::shared_ptr<ProspectService> ownService_;
    std::unique_ptr<ventes::LatestLoad> load_;
    Subscription refresh_;
    Subscription terminology_;
    QString search_;
    QString statusFilter_ = QStringLiteral("Tous");
    QString sourceFilter_ = QStringLiteral("Toutes");
    bool loading_ = true;
    bool mayCreate_ = false;
    bool mayEdit_ = false;
    bool mayConvert_ = false;

    QLabel* title_ = nullptr;
    QLabel* statTotal_ = nullptr;
    QLabel* statQualifies_ = nullptr;
    QLabel* statChauds_ = nullptr;
    QLabel* statValeur_ = nullptr;
    LumoTextField* searchField_ = nullptr;
    std::vector<QPushButton*> chips_;
    QToolButton* sourceButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QListView* list_ = nullptr;
    ProspectListModel* model_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace tavrin::crm
