#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "features/facturation/models/echeance.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::facturation {

// The pages of the module that other parts provide (quotes, credit notes,
// settlements, schedule), by screen name; the hub offers "à venir" for a
// name nobody registered.
using FacturationPageFactory = std::function<QWidget*(const FacturationScreenServices&)>;
void registerFacturationPage(const std::string& screenName, FacturationPageFactory factory);

// The invoicing module's home: module cards, figures, aged balance, recent
// invoices, upcoming dues and overdue invoices.
class FacturationScreen : public QWidget {
    Q_OBJECT
public:
    explicit FacturationScreen(FacturationScreenServices services = {}, QWidget* parent = nullptr);

    void loadData(bool silent = false);
    // What a tap on a module card does, by label ("Factures", "Devis", ...,
    // "Nouvelle facture"); nothing for a disabled card.
    void openModule(const QString& label);
    void voirToutEcheances();
    void voirToutRetard();

    bool isLoading() const { return loading_; }
    const std::map<std::string, double>& stats() const { return stats_; }
    const std::map<std::string, double>& balance() const { return balance_; }
    const std::vector<Facture>& recentes() const { return recentes_; }
    const std::vector<Echeance>& echeances() const { return echeances_; }
    const std::vector<Facture>& enRetard() const { return enRetard_; }

private:
    void refreshView();
    void rebuildContent();
    QWidget* quickActions();
    QWidget* statsCards();
    QWidget* balanceAgee();
    QWidget* facturesRecentes();
    QWidget* echeancesProches();
    QWidget* facturesEnRetard();
    void openPageNamed(const std::string& name, bool reloadOnReturn);

    FacturationScreenServices services_;
    bool loading_ = true;
    bool canCreateFacture_ = false;
    bool canCreateDevis_ = false;
    std::map<std::string, double> stats_;
    std::map<std::string, double> balance_;
    std::vector<Facture> recentes_;
    std::vector<Echeance> echeances_;
    std::vector<Facture> enRetard_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
    Subscription termsWatch_;
};

}  // namespace tavrin::facturation
