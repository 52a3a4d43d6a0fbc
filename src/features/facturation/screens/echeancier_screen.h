#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/facturation/models/echeance.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QStackedWidget;

namespace tavrin::facturation {

// One due of the schedule with the status and delay read when it was loaded,
// so that a load's counters, filters and rows all agree on the same instant.
struct EcheancierLigne {
    Echeance echeance;
    StatutEcheance statut = StatutEcheance::aVenir;
    std::int64_t joursRetard = 0;
};

// The schedule's figures, computed once per load over every due.
struct EcheancierStats {
    int total = 0;
    int aVenir = 0;
    int dues = 0;
    int enRetard = 0;
    int payees = 0;
    double montantTotal = 0;
    double montantEnRetard = 0;
};

// Label and colour of a due's status on the schedule.
QString echeanceStatutLabel(StatutEcheance s);
QColor echeanceStatutColor(StatutEcheance s);

// The due the schedule shows for an invoice: one for the whole invoice, on
// its own due date and amounts; none without a payment term or once the
// invoice is cancelled.
std::optional<Echeance> echeanceDeFacture(const Facture& f);

// The schedule of dues: one row per invoice due date with its payment
// status, the counters over all dues, filters by status, period and text,
// and each row's menu.
class EcheancierScreen : public QWidget {
    Q_OBJECT
public:
    explicit EcheancierScreen(FacturationScreenServices services = {}, QWidget* parent = nullptr);

    void loadData();
    void applyFilters();
    void clearFilters();
    void selectDateRange();
    bool hasActiveFilters() const;
    void setStatutFilter(std::optional<StatutEcheance> s);
    void setPeriod(std::optional<DateRange> period);

    const std::vector<EcheancierLigne>& echeances() const { return echeances_; }
    const std::vector<EcheancierLigne>& visibleEcheances() const { return visible_; }
    const EcheancierStats& stats() const { return stats_; }
    std::optional<StatutEcheance> statutFilter() const { return statutFilter_; }
    std::optional<DateRange> period() const { return period_; }
    bool isLoading() const { return loading_; }
    bool canPay() const { return canPay_; }
    bool canRemind() const { return canRemind_; }
    DocumentListSkeleton* skeleton() const { return skeleton_; }
    std::vector<RowAction> rowActions(const EcheancierLigne& l) const;
    void handleAction(const QString& value, const EcheancierLigne& l);

private:
    void loadPermissions();
    void refreshView();
    QWidget* buildCounters();
    ventes::Card card(const EcheancierLigne& l) const;

    FacturationScreenServices services_;
    std::vector<EcheancierLigne> echeances_;
    std::vector<EcheancierLigne> visible_;
    EcheancierStats stats_;
    bool loading_ = true;
    std::optional<StatutEcheance> statutFilter_;
    std::optional<DateRange> period_;
    bool canPay_ = false, canRemind_ = false;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DocumentListSkeleton* skeleton_ = nullptr;
    QComboBox* statutField_ = nullptr;
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
};

}  // namespace tavrin::facturation
