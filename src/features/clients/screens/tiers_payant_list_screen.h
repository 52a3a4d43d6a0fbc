#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/widgets/page_stack.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QScrollArea;
class QToolButton;

namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::clients {

// The payer directory's own views (not the client directory's).
enum class TiersPayantViewMode { grid, list, kanban };

// Organisations whose name, code or phone holds the query (lower case, not
// trimmed); an empty query keeps all. Order kept.
std::vector<const TiersPayant*> filtrerTiersPayants(const std::vector<TiersPayant>& all, const QString& query);

struct KanbanColonneTiersPayant {
    std::string type;  // normalised
    std::vector<const TiersPayant*> items;
};
// One column per kind present: the canonical kinds in their order, then
// the others as first met.
std::vector<KanbanColonneTiersPayant> colonnesKanbanTiersPayants(const std::vector<const TiersPayant*>& shown);

// The directory of payer organisations: searched, shown as a list, a grid or
// a kanban board by kind, selected and deleted; it opens their form and
// their statement, and the client directory.
class TiersPayantListScreen : public QWidget, public PageStackAware {
    Q_OBJECT
public:
    explicit TiersPayantListScreen(std::function<void()> onOpenClients = {}, ClientScreensServices services = {},
                                   facturation::FacturationService* facturation = nullptr, QWidget* parent = nullptr);
    ~TiersPayantListScreen() override;

    void load(bool silent = false);
    void onSearch(const QString& text);
    void openForm(const std::optional<TiersPayant>& tiersPayant = std::nullopt);
    void openEcheances(const TiersPayant& tp);
    void deleteTiersPayant(const TiersPayant& tp);
    void deleteSelected();
    void showFieldSelectionPanel();
    void openClients();

    void setViewMode(TiersPayantViewMode mode);
    void toggleField(const std::string& key);
    void setSelectionMode(bool on);
    void toggleSelection(const std::string& id);
    // "Tout sélectionner" / "Tout désélectionner".
    void toggleSelectAll();
    // At least one shown and as many selected as shown.
    bool completeSelection() const;

    bool isLoading() const { return loading_; }
    const std::vector<TiersPayant>& all() const { return all_; }
    const std::vector<const TiersPayant*>& shown() const { return shown_; }
    TiersPayantViewMode viewMode() const { return viewMode_; }
    const std::set<std::string>& visibleFields() const { return fields_; }
    bool selectionMode() const { return selectionMode_; }
    const std::vector<std::string>& selection() const { return selection_; }
    bool canCreate() const { return canCreate_; }
    bool canEdit() const { return canEdit_; }
    bool canDelete() const { return canDelete_; }
    static int gridColumnsFor(int width);
    // The chips of one card, as texts, in their order.
    QStringList chipTexts(const TiersPayant& tp) const;

    void pageShownAgain() override {}

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadPermissions();
    void buildFrame();
    void redraw();
    void rebuildContent();
    QWidget* buildCard(const TiersPayant& tp, int kind);
    QWidget* buildChips(const TiersPayant& tp) const;
    QWidget* buildEmptyState();
    void runDeletion(std::vector<std::string> ids, bool batch);
    std::string singular() const;
    std::string plural() const;

    std::function<void()> onOpenClients_;
    ClientScreensServices services_;
    facturation::FacturationService* facturation_ = nullptr;
    std::optional<users::User> user_;

    bool loading_ = true;
    std::vector<TiersPayant> all_;
    std::vector<const TiersPayant*> shown_;
    TiersPayantViewMode viewMode_ = TiersPayantViewMode::list;
    std::set<std::string> fields_{"type", "couverture"};
    bool selectionMode_ = false;
    std::vector<std::string> selection_;
    bool canCreate_ = false;
    bool canEdit_ = false;
    bool canDelete_ = false;
    int laidOutColumns_ = 0;

    QLabel* title_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* normalBar_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* deleteSelection_ = nullptr;
    QPushButton* nouveau_ = nullptr;
    QPushButton* refreshBtn_ = nullptr;
    QPushButton* selectBtn_ = nullptr;
    QToolButton* mobileMenu_ = nullptr;
    QPushButton* cancelSelection_ = nullptr;
    QPushButton* mobileTout_ = nullptr;
    QToolButton* mobileDelete_ = nullptr;
    QPushButton* clientsBtn_ = nullptr;
    QPushButton* champsBtn_ = nullptr;
    std::vector<QPushButton*> viewButtons_;
    QPushButton* fab_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;

    Subscription refreshWatch_;
    Subscription termsWatch_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad deletion_{this};
};

}  // namespace tavrin::clients
