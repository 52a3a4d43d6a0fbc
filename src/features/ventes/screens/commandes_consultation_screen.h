#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "features/ventes/models/commande.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrin::ventes {

class CardList;

// How a tap on an order card opens the order's details dialog. The counter
// sets it once its dialog exists; until then a tap opens nothing.
using CommandeDetailsOpener = std::function<void(QWidget* parent, const Commande& commande)>;
void setCommandeDetailsOpener(CommandeDetailsOpener opener);
const CommandeDetailsOpener& commandeDetailsOpener();

// "Montant total" of an order card: its lines less their discounts, less the
// global discount, as a whole number followed by " CFA" whatever the currency.
QString commandeMontantCfa(const Commande& c);

// Every customer order, newest first, with a text search and one filter per status.
class CommandesConsultationScreen : public QWidget {
    Q_OBJECT
public:
    explicit CommandesConsultationScreen(CashScreenServices services = {}, QWidget* parent = nullptr);
    ~CommandesConsultationScreen() override;

    const std::vector<Commande>& commandes() const { return allCommandes_; }
    const std::vector<Commande>& filteredCommandes() const { return filteredCommandes_; }
    bool isLoading() const { return isLoading_; }
    const std::string& selectedFilter() const { return selectedFilter_; }
    void selectFilter(const std::string& key);
    void setSearchText(const QString& text);
    void loadCommandes(bool silent = false);
    void openCommande(int row);

private:
    void applyFilters();
    void refreshView();

    CashScreenServices services_;
    LatestLoad load_{this};
    Subscription refreshWatch_;
    bool isLoading_ = true;
    QString searchText_;
    std::string selectedFilter_ = "tous";
    std::vector<Commande> allCommandes_;
    std::vector<Commande> filteredCommandes_;

    QLineEdit* search_;
    std::vector<QPushButton*> chips_;
    QStackedWidget* body_;
    CardList* list_;
};

}  // namespace tavrin::ventes
