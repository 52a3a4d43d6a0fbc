/*
 * Declares the settlements list screen and the helpers that give a status, type or mode its label
 * or colour. The screen holds two lists: the settlements it loaded and the ones it shows, which
 * the type, mode, status, period and search filters narrow. Cards and menu entries are built from
 * one settlement at a time, and handleAction receives the chosen entry's value with its
 * settlement.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/screens/avoirs_list_screen.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QStackedWidget;

namespace tavrin::facturation {

struct StatutReglementPresentation {
    QString label;
    QColor color;
};
StatutReglementPresentation statutReglementPresentation(StatutReglement s);
QString typeReglementLabel(TypeReglement t);
QColor typeReglementColor(TypeReglement t);
QString modeReglementLabel(ModeReglement m);

// Every settlement, money received or paid back, newest first: statistics
// strip, search, type, mode, status and period filters, one painted card per
// settlement and its actions menu. Only the status of a settlement changes here.
class ReglementsListScreen : public QWidget {
    Q_OBJECT
public:
    struct Stats {
        int total = 0, valides = 0, brouillons = 0, annules = 0;
        // Cancelled settlements stay in these sums. nonAffecte adds amount less allocations for
        // each settlement, so 10000 allocated for 12000 brings in -2000.
        double encaissements = 0, remboursements = 0, nonAffecte = 0;
    };

    explicit ReglementsListScreen(FacturationScreenServices services = {}, QWidget* parent = nullptr);

    void loadData();
    void filterReglements();
    void clearFilters();
    void selectDateRange();
    void setPeriod(std::optional<DateRange> period);
    bool hasActiveFilters() const;

    const std::vector<Reglement>& reglements() const { return reglements_; }
    // The reference follows the screen's own list, whose content changes with the filters; copy a
    // settlement to keep it.
    const std::vector<Reglement>& visibleReglements() const { return visible_; }
    const Stats& stats() const { return stats_; }
    bool isLoading() const { return loading_; }
    DocumentListSkeleton* skeleton() const { return skeleton_; }
    std::vector<RowAction> rowActions(const Reglement& r) const;
    void handleAction(const QString& value, const Reglement& r);

private:
    void loadPermissions();
    void refreshView();
    void showDetails(const Reglement& r);
    void valider(const Reglement& r);
    void annuler(const Reglement& r);
    ventes::Card card(const Reglement& r) const;

    FacturationScreenServices services_;
    std::vector<Reglement> reglements_;
    std::vector<Reglement> visible_;
    Stats stats_;
    // True from construction, so a list not yet loaded can be told from an empty one.
    bool loading_ = true;
    std::optional<DateRange> period_;
    // Both rights start withheld. Without them a draft's menu has neither "validate" nor "cancel".
    bool canValidate_ = false, canCancel_ = false;
    listes::EnTete header_;
    QStackedWidget* body_ = nullptr;
    DocumentListSkeleton* skeleton_ = nullptr;
    QComboBox* typeFilter_ = nullptr;
    QComboBox* modeFilter_ = nullptr;
    QComboBox* statutFilter_ = nullptr;
    ventes::LatestLoad load_{this};
    // The status change and the cancellation, on a worker.
    BusyPress press_{this};
    // Declared last, so destroyed first, followed by press_ and load_, before the lists and
    // services above them.
    Subscription refreshWatch_;
};

}  // namespace tavrin::facturation
