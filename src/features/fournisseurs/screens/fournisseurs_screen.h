#pragma once

#include <QWidget>

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/users/models/user.h"
#include "platform/json.h"
#include "platform/subscription.h"

class QLabel;

namespace tavrin {
class BusyPress;
class LanActionsParDocument;
}
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace tavrin {
class AppTerminologyService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::fournisseurs {

class CategorieFournisseurService;
class FournisseurService;
class FournisseursSidebar;
class FournisseursViews;

enum class FournisseurFilter { tous, actifs, inactifs };
enum class FournisseurSort { nom, date, achats };
enum class FournisseurVue { grille, liste, kanban };

// What the supplier screens use; a null one is the process-wide one.
struct FournisseursScreenServices {
    FournisseurService* fournisseurs = nullptr;
    CategorieFournisseurService* categories = nullptr;
    // The signed-in user, read once at opening; unset: the user service's.
    std::function<std::optional<users::User>()> acteur;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;
    AppTerminologyService* terminology = nullptr;

    FournisseurService& fournisseurService() const;
    CategorieFournisseurService& categorieService() const;
    PostedValueNotifier<int>& refresh() const;
    AppTerminologyService& terms() const;
};

// The suppliers module: statistics, search, status and category filters,
// sort, three views (grid, list, kanban), the category sidebar and
// dialogs, and the supplier menu. Loads run on a worker; only the latest
// applies, and only while the screen exists. It reloads on the services'
// change counters (with the progress indicator) and silently on the
// repository's refresh counter while shown.
class FournisseursScreen : public QWidget {
    Q_OBJECT
public:
    explicit FournisseursScreen(FournisseursScreenServices services = {}, QWidget* parent = nullptr);
    ~FournisseursScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }

    // The loaded suppliers narrowed by status, category and search, sorted.
    std::vector<Fournisseur> filteredFournisseurs() const;
    const std::vector<Fournisseur>& fournisseurs() const { return fournisseurs_; }
    const std::vector<CategorieFournisseurModel>& categories() const { return categories_; }
    const Json& stats() const { return stats_; }
    std::int64_t stat(const char* key) const;

    void setSearchText(const QString& text);
    void setFilter(FournisseurFilter f);
    FournisseurFilter filter() const { return filter_; }
    // None: every category.
    void selectCategorie(std::optional<std::string> id);
    const std::optional<std::string>& selectedCategorie() const { return selectedCategorie_; }
    // The current key flips the direction; another key sorts ascending.
    void chooseSort(FournisseurSort s);
    FournisseurSort sortKey() const { return sort_; }
    bool ascending() const { return ascending_; }
    void setVue(FournisseurVue v);
    FournisseurVue vue() const { return vue_; }
    void setSidebarCollapsed(bool collapsed);
    bool sidebarCollapsed() const { return sidebarCollapsed_; }

    // The supplier menu's entries for the user's rights: (label, key).
    std::vector<std::pair<QString, QString>> menuEntries(const Fournisseur& f) const;
    void handleAction(const QString& key, const Fournisseur& f);
    void navigateToForm(const std::optional<Fournisseur>& f);
    void navigateToHistorique(const Fournisseur& f);

    // Category controls of the sidebar and kanban.
    void showAddCategorieDialog();
    void showEditCategorieDialog(const CategorieFournisseurModel& c);
    void showDeleteCategorieDialog(const CategorieFournisseurModel& c);
    std::vector<std::pair<QString, QString>> categorieMenuEntries(const CategorieFournisseurModel& c) const;
    void handleCategorieAction(const QString& key, const CategorieFournisseurModel& c);
    void openCategorieMenu(const CategorieFournisseurModel& c, const QPoint& globalPos);

    // Short amounts: "1.2M", "46K", else the amount format ("999").
    static QString formatNumber(double x);

    FournisseursViews* views() const { return views_; }
    bool peutCreer() const { return peutCreer_; }
    bool peutModifier() const { return peutModifier_; }
    bool peutSupprimer() const { return peutSupprimer_; }

    // The terms of the module (terminology, with the fallbacks).
    QString termeSingulierMinuscule() const;
    QString termePluriel() const;
    QString countText() const;

    QSize minimumSizeHint() const override { return {320, 400}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void showSnackBar(const QString& text, bool isError = false);
    void rebuild();
    void rebuildHeader();
    void rebuildChips();
    void rebuildMainContent();
    void restartFade();
    void openMenu(const Fournisseur& f, const QPoint& globalPos);
    void showDeleteDialog(const Fournisseur& f);

    FournisseursScreenServices services_;
    std::vector<Fournisseur> fournisseurs_;
    std::vector<CategorieFournisseurModel> categories_;
    Json stats_ = Json::object();
    std::shared_ptr<const std::map<std::string, QImage>> logos_;
    bool loading_ = true;
    QString search_;
    bool sidebarCollapsed_ = false;
    FournisseurFilter filter_ = FournisseurFilter::tous;
    FournisseurSort sort_ = FournisseurSort::nom;
    bool ascending_ = true;
    FournisseurVue vue_ = FournisseurVue::grille;
    std::optional<std::string> selectedCategorie_;
    bool peutCreer_ = false, peutModifier_ = false, peutSupprimer_ = false;

    Subscription refresh_, terms_, fournisseurChanges_, categorieChanges_;
    ventes::LatestLoad* load_;
    // The toggle and the delete, on a worker.
    BusyPress* press_;
    // The category writes' pending keys, per action and category.
    std::shared_ptr<LanActionsParDocument> categorieActions_ = std::make_shared<LanActionsParDocument>();
    // The active flag set per supplier and asked state, and the deletion per
    // supplier, each key kept until its action goes through.
    std::shared_ptr<LanActionsParDocument> actifActions_ = std::make_shared<LanActionsParDocument>();
    // reussi, when given, runs on the main thread once the write went through.
    void ecrireCategorie(const std::string& action, const std::string& id,
                         std::function<void(CategorieFournisseurService&)> ecriture, const QString& reussite,
                         const QString& prefixeErreur, std::function<void()> reussi = {});
    // The category the add dialog's presses are making, until one goes through.
    std::optional<CategorieFournisseurModel> categorieEnCours_;

    QWidget* headerMobile_;
    QWidget* headerDesktop_;
    QLabel* titleMobile_;
    QLabel* titleDesktop_;
    QLineEdit* searchMobile_;
    QLineEdit* searchDesktop_;
    QLabel* statTotal_;
    QLabel* statActifs_;
    QLabel* statAchats_;
    QLabel* statAchatsLabel_;
    QWidget* statsBar_;
    QWidget* chipsBar_;
    QStackedWidget* content_;
    FournisseursSidebar* sidebar_;
    QLabel* countLabel_;
    QToolButton* sortButton_;
    std::vector<QToolButton*> vueButtons_;
    QStackedWidget* mainStack_;
    QWidget* emptyState_;
    QLabel* emptyTitle_;
    QPushButton* emptyAdd_;
    FournisseursViews* views_;
    QPushButton* fab_;
    QGraphicsOpacityEffect* fadeEffect_;
    QVariantAnimation* fadeController_;
};

}  // namespace tavrin::fournisseurs
