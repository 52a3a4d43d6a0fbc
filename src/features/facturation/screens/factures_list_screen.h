/*
 * Holds two lists that must stay in step: factures_ is the last loaded set and visible_ the
 * filtered copy that the cards and row numbers refer to. The filter setters change their state and
 * run filterFactures() themselves, so a caller needs no further refresh. The rights start as false
 * and limit what the create button and rowActions() offer.
 */
#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QStackedWidget;

namespace tavrin::facturation {

// Every invoice of the company, newest first, with the statistics strip,
// search, status chips and period, one painted card per invoice and its
// actions menu.
class FacturesListScreen : public QWidget {
    Q_OBJECT
public:
    explicit FacturesListScreen(FacturationScreenServices services = {}, QWidget* parent = nullptr);

    // With silent set, neither the loading page nor an error message is shown.
    void loadData(bool silent = false);
    void filterFactures();
    void clearFilters();
    void selectDateRange();
    bool hasActiveFilters() const;
    void setStatutFilter(std::optional<StatutFacture> s);
    void setEnRetardFilter(bool on);
    void setPeriod(std::optional<DateRange> period);

    const std::vector<Facture>& factures() const { return factures_; }
    // Both lists are returned by reference to the live members, so copy an invoice before starting
    // anything that can reload or filter.
    const std::vector<Facture>& visibleFactures() const { return visible_; }
    bool isLoading() const { return loading_; }
    DocumentListSkeleton* skeleton() const { return skeleton_; }
    std::vector<RowAction> rowActions(const Facture& f) const;
    void handleAction(const QString& value, const Facture& f);

private:
    void loadPermissions();
    void refreshView();
    ventes::Card card(const Facture& f) const;

    FacturationScreenServices services_;
    std::vector<Facture> factures_;
    std::vector<Facture> visible_;
    std::map<std::string, double> stats_;
    bool loading_ = true;
    // Empty means every status. It is not used together with enRetard_, and the setters keep at
    // most one of the two active.
    std::optional<StatutFacture> statutFilter_;
    bool enRetard_ = false;
    std::optional<DateRange> period_;
    bool canCreate_ = false, canEdit_ = false, canValidate_ = false, canCancel_ = false, canPay_ = false,
         canPdf_ = false, canEmail_ = false;
    bool canEncaisser_ = false;  // the treasury's cash-in right also offers "Enregistrer paiement"
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* createButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DocumentListSkeleton* skeleton_ = nullptr;
    // Built with the screen's address after the members above, and destroyed before them.
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
    Subscription termsWatch_;
};

}  // namespace tavrin::facturation
