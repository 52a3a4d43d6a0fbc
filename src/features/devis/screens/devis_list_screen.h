/*
 * Declares the quote list page, which holds the quotes it loaded, the filtered copy on display and
 * the filters between the two. The filter setters store their value and rebuild the copy at once,
 * while loadData renews the source and then applies the same filters. The accessors return
 * references into the screen that a later load or filter pass rewrites, so a quote needed beyond
 * that has to be copied.
 */
#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/devis/models/devis.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin::devis {

// Every quote, newest first: the statistics strip, search, status and
// period filters, one painted card per quote with its menu, and the way to
// the sheet, the form and the deletion.
class DevisListScreen : public QWidget {
    Q_OBJECT
public:
    // The user's rights as read once at construction. They decide which buttons and menu entries
    // are offered, and confirmDelete does not consult them.
    struct Droits {
        bool creer = false, modifier = false, convertir = false, supprimer = false, imprimer = false;
    };

    explicit DevisListScreen(DevisScreenServices services = {}, QWidget* parent = nullptr);

    void loadData();
    void applyFilters();
    void clearFilters();
    void selectDateRange();
    bool hasActiveFilters() const;
    // An empty optional removes the filter.
    void setStatutFilter(std::optional<StatutDevis> s);
    void setPeriod(std::optional<DateRange> period);

    bool isLoading() const { return loading_; }
    const Droits& droits() const { return droits_; }
    const std::vector<Devis>& allDevis() const { return all_; }
    const std::vector<Devis>& shownDevis() const { return shown_; }
    const std::map<std::string, double>& stats() const { return stats_; }
    facturation::DocumentListSkeleton* skeleton() const { return skeleton_; }

    // The card menu of a quote, and what choosing one of its entries does.
    std::vector<facturation::RowAction> rowActions(const Devis& d) const;
    void handleMenuAction(const QString& value, const Devis& d);
    void confirmDelete(const Devis& d);
    void openSheet(const std::string& devisId);
    // An empty id asks for a new quote.
    void openForm(const std::optional<std::string>& devisId);

private:
    void loadPermissions();
    void refreshView();
    void refreshStats();
    ventes::Card card(const Devis& d) const;

    DevisScreenServices services_;
    Droits droits_;
    bool loading_ = true;
    std::vector<Devis> all_;
    // Copies of the elements of all_ that pass the filters, newest first; its indexes are the card
    // rows.
    std::vector<Devis> shown_;
    std::map<std::string, double> stats_;
    std::optional<StatutDevis> statutFilter_;
    std::optional<DateRange> period_;

    QPushButton* createButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    facturation::DocumentListSkeleton* skeleton_ = nullptr;
    QComboBox* statutCombo_ = nullptr;
    QLabel* tauxValue_ = nullptr;
    QLabel* montantValue_ = nullptr;
    QLabel* count_ = nullptr;
    // This member and the next stand last, so they are destroyed first, before the vectors that
    // their callbacks fill.
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
};

}  // namespace tavrin::devis
