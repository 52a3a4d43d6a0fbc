#pragma once

#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/comptabilite/models/compte.h"
#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/services/rapport_service.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

class ComptabiliteService;

// A searchable list of accounts to pick one from: a number or label
// containing the lower-cased query, in the given order.
class CompteSelectorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompteSelectorDialog(std::vector<Compte> comptes, QWidget* parent = nullptr);
    void setQuery(const QString& text);
    const std::vector<Compte>& matches() const { return matches_; }
    // Closes with the account at that place of the matches.
    void choose(int index);
    const std::optional<Compte>& result() const { return result_; }

private:
    std::vector<Compte> comptes_;
    std::vector<Compte> matches_;
    std::optional<Compte> result_;
    QLineEdit* search_;
    QListView* list_;
    QStandardItemModel* listModel_;
    QLabel* empty_;
};

// What the ledger screen uses; a null one is the process-wide one.
struct GrandLivreServices {
    RapportService* rapports = nullptr;
    ComptabiliteService* compta = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The general ledger of one active account over a period: its posted lines
// with the running balance, the final balance and the totals. Reads run on
// a worker; a failed read keeps the lines shown. The lines come a page at a
// time, the next page when the table is scrolled to its end: a year of a
// busy account is tens of thousands of lines, the totals are the period's.
class GrandLivreScreen : public QWidget {
    Q_OBJECT
public:
    using Services = GrandLivreServices;
    explicit GrandLivreScreen(Services services = {}, QWidget* parent = nullptr);
    ~GrandLivreScreen() override;

    void loadComptes();
    void loadGrandLivre();
    bool loadingComptes() const { return loadingComptes_; }
    bool loading() const { return loading_; }
    const std::vector<Compte>& comptes() const { return comptes_; }
    void selectCompte(const Compte& compte);
    void openSelector();
    void setStartDay(const QDate& jour);
    void setEndDay(const QDate& jour);
    // The lines loaded so far, from the period's first.
    const std::vector<LigneGrandLivre>& lignes() const { return lignes_; }
    std::size_t totalLignes() const { return figures_.totalLignes; }
    // Reads the page after the loaded lines, if any is left.
    void loadMore();
    bool loadingMore() const { return loadingMore_; }
    static constexpr std::size_t kLignesParPage = 500;
    QTableView* table() const { return table_; }

private:
    void chooseDay(bool debut);
    void redraw();
    void appendRows(std::size_t from);

    Services services_;
    bool loadingComptes_ = true;
    bool loading_ = false;
    std::vector<Compte> comptes_;
    std::optional<Compte> compte_;
    std::optional<DateTime> debut_;
    std::optional<DateTime> fin_;
    std::vector<LigneGrandLivre> lignes_;
    // The period's figures of the last read (its lines are in lignes_).
    PageGrandLivre figures_;
    bool loadingMore_ = false;
    // Raised by every new read, so that a page asked before it is dropped.
    int generation_ = 0;

    Subscription refresh_;
    ventes::LatestLoad* loadComptes_;
    ventes::LatestLoad* loadLignes_;
    ventes::LatestLoad* loadSuite_;
    QToolButton* refreshButton_;
    QToolButton* export_;
    QPushButton* compteButton_;
    QPushButton* debutButton_;
    QPushButton* finButton_;
    QPushButton* selectButton_;
    QStackedWidget* area_;
    QLabel* badge_;
    QLabel* compteTitre_;
    QLabel* compteClasse_;
    QLabel* soldeFinal_;
    QTableView* table_;
    QStandardItemModel* model_;
    QLabel* count_;
    QLabel* totalDebit_;
    QLabel* totalCredit_;
};

}  // namespace tavrin::comptabilite
