#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "features/ventes/screens/card_list.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace tavrin::facturation {

// One entry of a row's actions menu.
struct RowAction {
    QString value;
    QString label;
    bool danger = false;  // shown in red
};

// The frame the invoicing lists share: a statistics strip whose items act as
// quick filters, a filter bar (search, chips, period button, "Effacer"), the
// painted cards with a menu button at their right end, and the empty state.
// The cards are one model and delegate, made when the first cards arrive.
// The owning screen keeps the filters' meaning; this frame only shows them
// and reports what the user touched.
class DocumentListSkeleton : public QWidget {
    Q_OBJECT
public:
    struct StatItem {
        QString key;
        QString label;
        QColor color;
    };
    struct Chip {
        QString key;
        QString label;
    };
    struct Options {
        std::vector<StatItem> stats;
        std::vector<Chip> chips;
        QString searchHint;
        bool periodButton = true;
        // False: the strip's counts only inform and do not react to clicks.
        bool statsAreFilters = true;
    };

    explicit DocumentListSkeleton(Options options, QWidget* parent = nullptr);

    // --- statistics strip
    void setStatCount(const QString& key, const QString& count);
    void setSelectedStat(const QString& key);  // empty: none selected
    QString selectedStat() const { return selectedStat_; }
    void setTrailingText(const QString& text);  // the box at the strip's right end
    QLabel* trailingLabel() const { return trailing_; }
    // A box of the owner's at the strip's right end, after the earlier ones.
    void addStatTile(QWidget* tile);

    // --- filter bar
    QLineEdit* searchField() const { return search_; }
    QString searchText() const;
    void setSelectedChip(const QString& key);  // empty: none selected
    QString selectedChip() const { return selectedChip_; }
    void setPeriodText(const QString& text, bool active);
    QPushButton* periodButton() const { return period_; }
    void setClearVisible(bool visible);
    bool isClearVisible() const;
    QPushButton* clearButton() const { return clear_; }
    // A control of the owner's (a drop-down) on the filter bar, after the
    // earlier ones and before the period button; stretch shares the width
    // with the search field.
    void addFilterWidget(QWidget* widget, int stretch = 0);
    void setSearchStretch(int stretch);
    // The rows of the strip and of the filter bar, for a list that places
    // controls of its own there (a status drop-down, a right-hand figure).
    QHBoxLayout* statsRow() const { return statsRow_; }
    QHBoxLayout* filterRow() const { return filterRow_; }

    // --- cards
    void setCards(std::vector<ventes::Card> cards);
    ventes::CardList* cardList() const { return list_; }
    int cardCount() const;
    QString cardText(int row) const;
    void setEmptyState(const QString& title, const QString& text, const QString& button);
    QLabel* emptyTitle() const { return emptyTitle_; }
    QPushButton* emptyButton() const { return emptyButton_; }

    // --- row menu
    void setRowActions(std::function<std::vector<RowAction>(int row)> actions) { rowActions_ = std::move(actions); }
    std::vector<RowAction> rowActions(int row) const { return rowActions_ ? rowActions_(row) : std::vector<RowAction>{}; }
    // Carries out one menu entry as the user's choice would.
    void triggerRowAction(int row, const QString& value) { emit rowActionChosen(row, value); }
    void openRowMenu(int row, const QPoint& globalPos);

    // A modal sheet of label and value rows, for records without a screen of their own.
    static void showDetailDialog(QWidget* parent, const QString& title,
                                 const std::vector<std::pair<QString, QString>>& rows);

signals:
    void statClicked(const QString& key);
    void chipClicked(const QString& key);
    void searchChanged(const QString& text);
    void periodClicked();
    void clearClicked();
    void cardClicked(int row);
    void rowActionChosen(int row, const QString& value);
    void emptyButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void styleStats();
    void styleChips();
    void ensureList();

    Options options_;
    std::vector<QPushButton*> statButtons_;
    std::vector<QLabel*> statCounts_;
    std::vector<QPushButton*> chipButtons_;
    QString selectedStat_;
    QString selectedChip_;
    QLabel* trailing_ = nullptr;
    QHBoxLayout* statsRow_ = nullptr;
    QHBoxLayout* filterRow_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* period_ = nullptr;
    QPushButton* clear_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
    ventes::CardList* list_ = nullptr;
    std::function<std::vector<RowAction>(int)> rowActions_;
};

}  // namespace tavrin::facturation
