#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/table_salle.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::ventes {

class VueSallePlan;
class VueSalleTableCard;

// The dining-room floor: each table with the status its open orders give it,
// by room; a tap opens the table's order, and in the plan view the tables
// are dragged to their stored places.
class VueSalleScreen : public QWidget {
    Q_OBJECT
public:
    explicit VueSalleScreen(CashScreenServices services = {}, QWidget* parent = nullptr);
    ~VueSalleScreen() override;

    const std::vector<clients::TableSalle>& tables() const { return tables_; }
    const std::vector<Commande>& commandesOuvertes() const { return commandes_; }
    const std::vector<std::string>& salles() const { return salles_; }
    const std::optional<std::string>& salleSelectionnee() const { return salle_; }
    bool isLoading() const { return loading_; }
    bool isRepositioning() const { return repositionnement_; }

    StatutTable statutTable(const clients::TableSalle& t) const;
    std::optional<Commande> commandeTable(const clients::TableSalle& t) const;
    std::vector<clients::TableSalle> tablesFiltrees() const;

    void load(bool silent = false);
    void selectSalle(const std::optional<std::string>& salle);
    void toggleRepositionnement();
    void ouvrirTable(const clients::TableSalle& t);
    // Where a card dropped with its top-left corner at pos (canvas units) is stored.
    void deposerTable(const std::string& tableId, QPointF pos);

private:
    void refreshView();
    void sauvegarderPosition(const clients::TableSalle& t, double x, double y);
    void afficherModalCommande(const Commande& c);

    CashScreenServices services_;
    LatestLoad load_{this};
    Subscription refreshWatch_;
    std::vector<clients::TableSalle> tables_;
    std::vector<Commande> commandes_;
    std::vector<std::string> salles_;
    std::optional<std::string> salle_;
    bool loading_ = true;
    bool repositionnement_ = false;
    // By table, the id of the draft its tap asked for and has not yet been answered.
    std::map<std::string, std::string> brouillonsEnAttente_;

    QLabel* counters_[3];
    QPushButton* modeButton_;
    QWidget* roomTabs_;
    QHBoxLayout* roomTabsLayout_;
    QStackedWidget* body_;
    QLabel* emptyText_;
    QWidget* grid_;
    VueSallePlan* plan_;
};

// Registers "VueSalleScreen", the "plan_salle" module, with the shell.
void registerVueSalleScreen(ModuleScreenRegistry& registry);

}  // namespace tavrin::ventes
