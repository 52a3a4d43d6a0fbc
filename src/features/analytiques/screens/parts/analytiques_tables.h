#pragma once
// The detail pages of the analytics screen and their tables. A page holds
// a period of its own (the screen's at first, changed by its period chip)
// and hands it to the tables below it through its scope; a loading table
// reads its rows on a worker for that period and shows only its latest
// load. Tables are model/views: a year of sales is one table of many rows.

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "platform/date_time.h"

class QLabel;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::analytiques {

struct TableCol {
    QString label;
    int flex = 1;
    Qt::Alignment align = Qt::AlignLeft;
};

// A tab's description of a column, as a table's column.
struct DetailColumn;
std::vector<TableCol> tableColumns(const std::vector<DetailColumn>& columns);

using RowTap = std::function<void(const AnalytiquesRow&)>;
using RowsLoader = std::function<AnalytiquesRows(const DateTime& debut, const DateTime& fin)>;

// The rows as texts: a column shows text i of each row (empty when the row
// is shorter); texts beyond the columns stay hidden for the tap.
class AnalyticsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AnalyticsTableModel(std::vector<TableCol> columns, AnalytiquesRows rows, QColor color, QObject* parent = nullptr);
    ~AnalyticsTableModel() override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const AnalytiquesRows& rows() const { return rows_; }

private:
    std::vector<TableCol> columns_;
    AnalytiquesRows rows_;
    QColor color_;
};

// The view of a detail table: the "Aucune donnée" placeholder without rows,
// else a bordered table whose columns share the width by their flex.
QWidget* analyticsTable(const std::vector<TableCol>& columns, AnalytiquesRows rows, QColor color, RowTap onRowTap = {});

// "0 entrée", "1 entrée", "2 entrées".
QString entriesCaption(std::size_t count);

// The period of a detail page, seen by the tables below it.
class DateRangeScope : public QObject {
    Q_OBJECT
public:
    DateRangeScope(DateTime debut, DateTime fin, QObject* parent);
    const DateTime& debut() const { return debut_; }
    const DateTime& fin() const { return fin_; }
    // Notifies only when a bound differs.
    void set(const DateTime& debut, const DateTime& fin);
    // The nearest scope above the widget, or null.
    static DateRangeScope* of(const QWidget* widget);

signals:
    void changed();

private:
    DateTime debut_;
    DateTime fin_;
};

class AsyncDetailTable : public QWidget {
    Q_OBJECT
public:
    struct Options {
        RowsLoader loader;
        QString title;
        std::vector<TableCol> columns;
        QColor color;
        std::optional<DateTime> debut{};
        std::optional<DateTime> fin{};
        RowTap onRowTap{};
    };
    explicit AsyncDetailTable(Options options, QWidget* parent = nullptr);
    ~AsyncDetailTable() override;

    // The period the next load reads: explicit dates, else the scope's,
    // else the last 30 days up to now.
    DateTime resolvedDebut() const;
    DateTime resolvedFin() const;
    // Records the period and restarts the loader.
    void reload();
    int loadsStarted() const { return loadsStarted_; }
    bool isLoading() const { return loading_; }
    QLabel* caption() const { return caption_; }
    // The shown table; null while loading, on failure or without rows.
    QTableView* view() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach();
    void scopeChanged();
    void showBody(QWidget* body);

    Options options_;
    std::unique_ptr<ventes::LatestLoad> load_;
    QPointer<DateRangeScope> scope_;
    bool attached_ = false;
    bool loading_ = false;
    int loadsStarted_ = 0;
    std::optional<DateTime> loadedDebut_;
    std::optional<DateTime> loadedFin_;
    QLabel* caption_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;
};

class StaticDetailTable : public QWidget {
    Q_OBJECT
public:
    StaticDetailTable(const QString& title, const std::vector<TableCol>& columns, AnalytiquesRows rows, QColor color,
                      QWidget* parent = nullptr);
};

// A full page over the analytics screen: its header (back, icon, title over
// subtitle, period chip, value pill) over a scrolling column of sections.
class AnalyticsDetailPage : public QFrame {
    Q_OBJECT
public:
    using SectionsBuilder = std::function<std::vector<QWidget*>(const DateTime& debut, const DateTime& fin)>;
    struct Options {
        QString title;
        QString subtitle;
        QColor color;
        std::optional<std::string> icon{};
        std::optional<QString> valueText{};
        std::vector<QWidget*> sections{};
        SectionsBuilder sectionsBuilder{};
        DateTime debut;
        DateTime fin;
    };
    explicit AnalyticsDetailPage(Options options, QWidget* parent = nullptr);

    const DateTime& debut() const { return debut_; }
    const DateTime& fin() const { return fin_; }
    QString periodStr() const;  // "dd/MM/yy → dd/MM/yy"
    DateRangeScope* scope() const { return scope_; }
    QToolButton* periodChip() const { return chip_; }
    QLabel* valuePill() const { return pill_; }
    // Opens the picker; returns once it has closed.
    void pickPeriod();
    // Closes the page on its stack (nothing on the stack's first page).
    void close();

    // Pushes the page on the stack above `from`; without a stack it shows as
    // a window of its own. Returns the page.
    static AnalyticsDetailPage* open(QWidget* from, Options options);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildSections();

    Options options_;
    DateTime debut_;
    DateTime fin_;
    DateRangeScope* scope_;
    QToolButton* chip_ = nullptr;
    QLabel* pill_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::vector<QWidget*> built_;
};

}  // namespace tavrin::analytiques
