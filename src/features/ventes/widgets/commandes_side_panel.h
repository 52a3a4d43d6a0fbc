#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class EmplacementSessionService;
}

namespace tavrin::ventes {

class CardList;

// The open orders of the working point of sale down the counter's left
// side, one tab per active workflow step.
class CommandesSidePanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CashScreenServices services{};
        EmplacementSessionService* emplacements = nullptr;  // the working location; none: every warehouse
        std::function<void(const Commande&)> onCommandeTap{};  // absent: a tap does nothing
        std::function<void()> onNouvelleCommande{};           // absent: no "+" button
        QString titre = "Commandes";
        std::vector<parametres::StepCommande> steps{};
    };
    explicit CommandesSidePanel(Options options, QWidget* parent = nullptr);
    ~CommandesSidePanel() override;

    std::vector<parametres::StepCommande> activeSteps() const;
    int selectedTab() const;
    void selectTab(int index);
    const std::vector<Commande>& commandes() const { return commandes_; }
    // The orders the selected tab lists, in list order.
    std::vector<Commande> commandesOnglet() const;
    bool isLoading() const { return loading_; }
    void loadCommandes(bool silent = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshView();
    // A label too long for its tab goes on two lines.
    void ajusterOnglets();

    Options options_;
    LatestLoad load_{this};
    Subscription refreshWatch_;
    std::vector<Commande> commandes_;
    std::vector<Commande> shown_;
    bool loading_ = true;
    int tab_ = 0;

    QGridLayout* tabsLayout_;
    int tabsPerLine_ = 0;
    std::vector<QPushButton*> tabs_;
    QStackedWidget* body_;
    CardList* list_;
};

}  // namespace tavrin::ventes
