#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/comptabilite/models/compte.h"
#include "platform/json.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class BusyPress;
class LanActionsParDocument;
class FileSelector;
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

class ComptabiliteService;
class PlanComptableImportService;
class PlanComptableListModel;

// What the chart screen uses; a null one is the process-wide one.
struct PlanComptableScreenServices {
    ComptabiliteService* compta = nullptr;
    IsarDatabaseService* database = nullptr;
    // The open and save dialogs of the imports and the export.
    FileSelector* files = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The whole chart of accounts, active and inactive, grouped by class, with
// a class filter and a search; accounts are added and edited through the
// account form; the chart is exported to CSV, imported from CSV or a
// spreadsheet, or loaded from a built-in model. Loads run on a worker and
// only the latest applies; a refresh elsewhere reloads it silently while
// shown.
class PlanComptableScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlanComptableScreen(PlanComptableScreenServices services = {}, QWidget* parent = nullptr);
    ~PlanComptableScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }
    // Every account, by numero in text order ("512" after "4111").
    const std::vector<Compte>& comptes() const { return comptes_; }
    // Those passing the class filter and the search.
    const std::vector<Compte>& comptesAffiches() const { return affiches_; }

    // None: every class. Choosing a class again keeps it.
    void setClasseFilter(std::optional<ClasseCompte> classe);
    std::optional<ClasseCompte> classeFilter() const { return classeFilter_; }
    void setSearchText(const QString& text);

    // The form on that account (none: a new one), then the store and a reload.
    void openCompteForm(const std::optional<Compte>& compte);
    void exporter();
    void importer(bool excel);
    void chargerModele();
    // "Résultat de l'import": the lines of the keys the map holds.
    void showResultDialog(const Json& result);

    QListView* listView() const { return list_; }

private:
    void applyFilters();
    void showBar(const QString& text, bool isError);
    void afficherResultatImport(const Json& r, const QString& echec);

    PlanComptableScreenServices services_;
    // Shared with the import's worker.
    std::shared_ptr<PlanComptableImportService> import_;
    std::vector<Compte> comptes_;
    std::vector<Compte> affiches_;
    std::optional<ClasseCompte> classeFilter_;
    QString search_;
    bool loading_ = true;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    // The add, update, import and model: on a worker, one at a time.
    BusyPress* press_;
    // The writes' pending keys, per action and account (or file).
    std::shared_ptr<LanActionsParDocument> compteActions_ = std::make_shared<LanActionsParDocument>();
    // The account each pending write sent, per action: a form saved again
    // for it takes its id and stamps, so that a press again sends the same.
    std::map<std::string, Compte> comptesEnAttente_;
    QLineEdit* searchInput_;
    std::vector<QPushButton*> chips_;
    QStackedWidget* body_;
    QListView* list_;
    PlanComptableListModel* model_;
    QLabel* emptyText_;
};

}  // namespace tavrin::comptabilite
