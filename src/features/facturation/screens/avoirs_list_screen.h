/*
 * Declares the credit-note list screen and the labels it shares for statuses, reasons and refund
 * modes. The screen holds the full list, the filtered copy and the totals side by side: loading
 * replaces the first and the last, filtering rebuilds the copy. The public accessors expose that
 * state and the row actions, so the screen can be driven and inspected without its menus.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/facturation/models/avoir.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/facturation/widgets/list_page_parts.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin::facturation {


struct StatutAvoirPresentation {
    QString label;
    QColor color;
};
StatutAvoirPresentation statutAvoirPresentation(StatutAvoir s);
QString motifAvoirLabel(MotifAvoir m);
QString modeRemboursementLabel(ModeRemboursement m);

// Every credit note of the company, newest first: statistics strip, search,
// motif, status, refund-mode and period filters, one painted card per credit
// note and its actions menu. Only the status of a credit note changes here.
class AvoirsListScreen : public QWidget {
    Q_OBJECT
public:
    // Totals over the full list, worked out at load time and untouched by the filters. The
    // integers count notes by status; the doubles are sums of amounts.
    struct Stats {
        int total = 0, brouillons = 0, valides = 0, rembourses = 0, annules = 0;
        double montantTotal = 0, rembourse = 0, solde = 0;
    };

    explicit AvoirsListScreen(FacturationScreenServices services = {}, QWidget* parent = nullptr);

    void loadData();
    void filterAvoirs();
    void clearFilters();
    void selectDateRange();
    void setPeriod(std::optional<DateRange> period);
    bool hasActiveFilters() const;

    // The reference stays valid, but its content is replaced by the next successful load; the one
    // below changes with each filtering as well.
    const std::vector<Avoir>& avoirs() const { return avoirs_; }
    const std::vector<Avoir>& visibleAvoirs() const { return visible_; }
    const Stats& stats() const { return stats_; }
    bool isLoading() const { return loading_; }
    DocumentListSkeleton* skeleton() const { return skeleton_; }
    std::vector<RowAction> rowActions(const Avoir& a) const;
    void handleAction(const QString& value, const Avoir& a);

private:
    void loadPermissions();
    void refreshView();
    void showDetails(const Avoir& a);
    void valider(const Avoir& a);
    void annuler(const Avoir& a);
    ventes::Card card(const Avoir& a) const;

    FacturationScreenServices services_;
    std::vector<Avoir> avoirs_;
    // Copies of the matching entries of avoirs_, newest first. A position in this vector is also
    // the row of the card on screen.
    std::vector<Avoir> visible_;
    Stats stats_;
    // True from the start, so the first paint shows the loading page before loadData has run.
    bool loading_ = true;
    std::optional<DateRange> period_;
    // Denied until loadPermissions has read them.
    bool canEdit_ = false, canValidate_ = false, canRefund_ = false, canCancel_ = false;
    listes::EnTete header_;
    QStackedWidget* body_ = nullptr;
    DocumentListSkeleton* skeleton_ = nullptr;
    QComboBox* motifFilter_ = nullptr;
    QComboBox* statutFilter_ = nullptr;
    QComboBox* modeFilter_ = nullptr;
    ventes::LatestLoad load_{this};
    BusyPress press_{this};
    // Declared last and so destroyed first: the callback that reloads the list is gone before the
    // members it works on.
    Subscription refreshWatch_;
};

}  // namespace tavrin::facturation
