#pragma once

#include <functional>
#include <optional>

#include "features/parametres/models/parametres_impression.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/stocks/screens/journal_mouvements.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/value_notifier.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
class IsarDatabaseService;
template <typename T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class CardList;
}
}  // namespace tavrin

namespace tavrin::stocks {

class StockService;

// The movement journal: the stock entries and exits, newest first, filtered
// by kind, by day bounds and by a search, shown as a list grouped by day, a
// grid or a kanban board, with the detail of the tapped movement, its
// comments and its printed voucher.
//
// Opened by the stock screen: `new HistoriqueMouvementsScreen()` pushed on
// the page stack; its back arrow pops it (or emits closeRequested when the
// screen stands on no stack).
class HistoriqueMouvementsScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        StockService* stock = nullptr;            // null: the process-wide services
        IsarDatabaseService* database = nullptr;
        users::UserService* users = nullptr;
        PostedValueNotifier<int>* refreshCounter = nullptr;
        // The print settings; empty: those of the general settings.
        std::function<std::optional<parametres::ParametresImpression>()> impression{};
    };
    explicit HistoriqueMouvementsScreen(QWidget* parent = nullptr);
    explicit HistoriqueMouvementsScreen(Options options, QWidget* parent = nullptr);
    ~HistoriqueMouvementsScreen() override;

    void loadData(bool silent = false);
    void setFilter(journal::HistoriqueFilter f);
    void setSearchQuery(const QString& q);
    void setQuickFilter(const std::string& key);
    void setDateDebut(std::optional<DateTime> d);
    void setDateFin(std::optional<DateTime> d);
    void clearDateFilters();
    void setViewMode(journal::HistoriqueViewMode mode);
    // What a tap on the item of that index of the filtered list does.
    void onItemTap(int filteredIndex);
    void closeDetail();
    // Builds and prints the voucher of a movement; a failure shows "Erreur PDF: ".
    void genererBonMouvement(const MouvementStock& m);

    const std::vector<journal::JournalItem>& allItems() const { return allItems_; }
    std::vector<const journal::JournalItem*> filteredItems() const;
    const journal::JournalStats& stats() const { return stats_; }
    const journal::JournalFilter& filter() const { return filter_; }
    const std::optional<journal::JournalItem>& selectedItem() const { return selectedItem_; }
    journal::HistoriqueViewMode viewMode() const { return viewMode_; }
    bool isLoading() const { return isLoading_; }
    bool isMobile() const { return width() < 600; }
    CommentaireThread* commentaires() const { return thread_; }
    // The texts of the detail shown (panel or sheet), row by row.
    QStringList detailTexts() const;
    QWidget* detailPanel() const { return panel_; }
    ventes::CardList* listView() const { return list_; }
    ventes::CardList* kanbanColumn(int i) const { return kanban_[std::size_t(i)]; }
    QListView* gridView() const { return grid_; }
    QLabel* kanbanTotal(int i) const { return kanbanTotals_[std::size_t(i)]; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildUi();
    void applyFilters();
    void refreshHeader();
    void refreshViews();
    void refreshDetail();
    void showDateFilterMenu();
    void showDetailSheet();
    void back();
    QWidget* buildDetailContent(const journal::JournalItem& item);

    Options options_;
    std::vector<journal::JournalItem> allItems_;
    std::vector<int> filtered_;
    journal::JournalStats stats_;
    journal::JournalFilter filter_;
    journal::HistoriqueViewMode viewMode_ = journal::HistoriqueViewMode::list;
    std::optional<journal::JournalItem> selectedItem_;
    bool isLoading_ = true;
    bool showSearch_ = false;

    QLineEdit* search_ = nullptr;
    QLineEdit* mobileSearch_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QToolButton* clearDate_ = nullptr;
    QToolButton* searchToggle_ = nullptr;
    QToolButton* mobileDate_ = nullptr;
    QWidget* chips_ = nullptr;
    std::vector<QPushButton*> chipButtons_;
    QComboBox* dropdown_ = nullptr;
    QLabel* mobileCount_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QLabel* countLabel_ = nullptr;
    std::vector<QToolButton*> modeButtons_;
    ventes::CardList* list_ = nullptr;
    std::vector<int> listRows_;  // filtered index per list row, -1 for a day heading
    QListView* grid_ = nullptr;
    std::vector<ventes::CardList*> kanban_;
    std::vector<QLabel*> kanbanTotals_;
    std::vector<QLabel*> kanbanCounts_;
    std::vector<std::vector<int>> kanbanRows_;
    QWidget* panel_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    QLabel* panelKind_ = nullptr;
    QLabel* panelStatut_ = nullptr;
    QScrollArea* panelScroll_ = nullptr;
    QWidget* detailContent_ = nullptr;
    CommentaireThread* thread_ = nullptr;
    QWidget* sheet_ = nullptr;
    ventes::LatestLoad load_{this};
    Subscription stockWatch_;
    Subscription refreshWatch_;
};

}  // namespace tavrin::stocks
