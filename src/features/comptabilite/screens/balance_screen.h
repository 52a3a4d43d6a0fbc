#pragma once

#include <QDate>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/comptabilite/services/rapport_service.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

// What the report screens use; a null one is the process-wide one.
struct RapportScreenServices {
    RapportService* rapports = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The trial balance of a period, all classes or one: a row per account that
// moved, the totals row and whether the whole table is even. The balance is
// read on a worker; only the latest read applies, and a failed one keeps
// the rows shown.
class BalanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit BalanceScreen(RapportScreenServices services = {}, QWidget* parent = nullptr);
    ~BalanceScreen() override;

    void loadBalance(bool silent = false);
    bool loading() const { return loading_; }
    // A chosen start day counts from 00:00; a chosen end day to its end.
    void setStartDay(const QDate& jour);
    void setEndDay(const QDate& jour);
    const std::optional<DateTime>& start() const { return debut_; }
    const std::optional<DateTime>& end() const { return fin_; }
    void setClasseFilter(std::optional<ClasseCompte> classe);
    const std::vector<SoldeCompte>& rows() const { return rows_; }

    QTableView* table() const { return table_; }

private:
    void chooseDay(bool debut);
    void showRows();

    RapportScreenServices services_;
    std::optional<DateTime> debut_;
    std::optional<DateTime> fin_;
    std::optional<ClasseCompte> classeFilter_;
    std::vector<SoldeCompte> rows_;
    bool loading_ = false;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    QToolButton* export_;
    QPushButton* debutButton_;
    QPushButton* finButton_;
    std::vector<QPushButton*> chips_;
    QStackedWidget* area_;
    QTableView* table_;
    QStandardItemModel* model_;
    QLabel* count_;
    QLabel* equilibre_;
};

}  // namespace tavrin::comptabilite
