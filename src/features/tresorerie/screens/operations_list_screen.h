#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_database_service_administration.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "features/tresorerie/screens/operations_list_sheets.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QTimer;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

using OperationsPartagees = std::shared_ptr<const std::vector<OperationTresorerie>>;

// What the list shows: the filtered and sorted rows, their day groups in
// the order the days first occur, and the totals of the validated ones.
// The screen takes it from the database's pages (the server's on a client
// machine): the count and totals cover every matching operation, a day's
// totals the whole day, the rows those loaded so far. calculerVueOperations
// computes the same over a list held in memory.
struct OperationsVue {
    struct Groupe {
        QDate jour;
        std::vector<int> operations;  // indices into the loaded list
        double entrees = 0;
        double sorties = 0;
    };
    std::vector<Groupe> groupes;
    std::size_t nombre = 0;
    double entrees = 0;
    double sorties = 0;
};
OperationsVue calculerVueOperations(const std::vector<OperationTresorerie>& operations,
                                    const OperationsFiltres& filtres, const QString& recherche, SortOption tri);

// The rows of the grouped list: a day header, then its operations.
class OperationsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EstEntete = Qt::UserRole + 1, Indice };
    using QAbstractListModel::QAbstractListModel;
    void reset(OperationsPartagees operations, OperationsVue vue);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A row: the group, and the operation's place in it (-1 for the header).
    struct Ligne {
        int groupe;
        int position;
    };
    const Ligne& ligne(int row) const { return lignes_[static_cast<std::size_t>(row)]; }
    const OperationsVue& vue() const { return vue_; }
    const OperationTresorerie* operation(int row) const;
    bool estDerniereDuGroupe(int row) const;
    // "Aujourd'hui", "Hier", else the French date with a capital.
    static QString texteJour(const QDate& jour);

private:
    OperationsPartagees operations_;
    OperationsVue vue_;
    std::vector<Ligne> lignes_;
};

struct OperationsListServices {
    TresorerieScreenServices screens{};
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// Every treasury operation (or those of one account), with the totals of
// what is shown, a search, filters, four orders and day groups; opens an
// operation's card, approves a transfer request and records a new
// operation.
class OperationsListScreen : public QWidget {
    Q_OBJECT
public:
    explicit OperationsListScreen(std::optional<std::string> compteId = std::nullopt,
                                  OperationsListServices services = {}, QWidget* parent = nullptr);
    ~OperationsListScreen() override;

    bool loading() const { return loading_; }
    const std::vector<CompteTresorerie>& comptes() const { return comptes_; }
    // The rows loaded so far, in the list's order (pages of taillePage()).
    const std::vector<OperationTresorerie>& operations() const { return *operations_; }
    const OperationsFiltres& filtres() const { return filtres_; }
    SortOption tri() const { return tri_; }
    const OperationsVue& vue() const;
    OperationsListModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    bool peutCreer() const { return peutCreer_; }
    bool peutApprouver() const { return peutApprouver_; }
    // Whether the operation is a transfer request not yet approved.
    static bool estDemandeEnAttente(const OperationTresorerie& op);

    void loadData(bool silent = false);
    // The next page, appended (the list asks when scrolled to its end);
    // nothing when every matching row is loaded or a page is on its way.
    void chargerSuite();
    std::int64_t taillePage() const { return taillePage_; }
    void setTaillePage(std::int64_t n) { taillePage_ = n; }
    void setSearch(const QString& texte);
    void setTri(SortOption tri);
    void applyFiltres(const OperationsFiltres& filtres);
    void clearFilters();
    void selectPeriode();
    void showFiltersSheet();
    void showSortSheet();
    void showOperationForm();
    // The form over a hand-entered draft; the list reloads once it is saved.
    void showEditForm(const OperationTresorerie& brouillon);
    void handleOperationTap(const OperationTresorerie& op);
    void showVirementApprovalSheet(const OperationTresorerie& op);
    void approuverVirement(const OperationTresorerie& op);
    // A hand-entered operation carried on from its detail sheet: "valider",
    // "modifier" (its form), "annuler", "supprimer" or "corriger" (its
    // reverse entered as a draft).
    void executerAction(const OperationTresorerie& op, const QString& action);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // A new operation's form or a draft's, the list reloaded once it saved.
    void ouvrirFormulaire(OperationFormDialog* d);
    void recompute();
    OperationsTresorerieRequete requete(std::int64_t decalage) const;
    void interroger();
    void montrerPage(OperationsTresoreriePage page, bool suite);
    void redraw();
    void redrawBanner();

    std::optional<std::string> argument_;
    OperationsListServices services_;
    bool loading_ = true;
    std::vector<CompteTresorerie> comptes_;
    OperationsPartagees operations_;
    OperationsFiltres filtres_;
    QString recherche_;
    SortOption tri_ = SortOption::dateDesc;
    std::vector<OperationsTresoreriePage::Jour> jours_;
    std::int64_t taillePage_ = 200;
    bool comptesDus_ = true;
    bool suiteEnCours_ = false;
    bool peutCreer_ = false;
    bool peutApprouver_ = false;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    ventes::LatestLoad* calcul_;
    ventes::LatestLoad* approbation_;
    OperationsListModel* model_;
    QLabel* subtitle_;
    QLabel* entrees_;
    QLabel* sorties_;
    QLabel* net_;
    QLabel* netIcon_;
    QLineEdit* search_;
    QPushButton* filtresButton_;
    QLabel* filtresBadge_;
    QWidget* banner_;
    QHBoxLayout* chips_;
    QStackedWidget* body_;
    QListView* list_;
    QLabel* emptyTitle_;
    QLabel* emptyText_;
    QLabel* emptyIcon_;
    QPushButton* emptyButton_;
    QPushButton* nouvelle_ = nullptr;
};

}  // namespace tavrin::tresorerie
