#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/screens/pos_dialogs.h"
#include "features/ventes/screens/pos_state.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class ImageSyncService;
}
namespace tavrin::ventes {
class CommandesSidePanel;
}

namespace tavrin::ventes::pos {

class PosArticleZone;
class PosPanierPanel;
class PosTopBar;

// The counter: the article zone and the cart side by side, the error page
// and the page of a cash session left open since another day. One filter on
// the counter's window turns keys typed outside text fields into scans.
class PosScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PosState::Services state;
        PosDialogsQt::ClientSource clients;
        // Opens the cash closing page and returns once it is left; none: the
        // closing page is not available in this build.
        std::function<void()> fermerCaisse;
        // Preloads the ticket fonts and logo, without waiting.
        std::function<void()> warmUp;
        // The cash opening dialog over the counter: true once a session is open.
        std::function<bool(QWidget*)> ouvertureCaisse{};
        // Opens a page over the counter (history, orders, cash state).
        std::function<void(QWidget* page, const QString& titre)> ouvrirPage{};
        // Leaves the counter, back to the page that opened it.
        std::function<void()> quitter{};
        // The orders side panel and the order dialog; none: no panel.
        std::optional<CashScreenServices> commandes{};
        // The store of the article and set-menu pictures; null: the process-wide one.
        ImageSyncService* images = nullptr;
    };

    explicit PosScreen(Services services, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosState& state() { return *state_; }
    void setFermerCaisse(std::function<void()> fn) { services_.fermerCaisse = std::move(fn); }
    PosArticleZone* articleZone() const { return zone_; }
    PosPanierPanel* panierPanel() const { return panier_; }
    int panierWidth() const { return panierWidth_; }
    // Moves the cart's handle by dx (left widens the cart), within 260..600.
    void glisserPoignee(int dx);
    // Moves the orders panel's handle by dx (right widens the panel), within 150..400.
    void glisserPoigneeCommandes(int dx);
    int commandesWidth() const { return commandesWidth_; }
    PosTopBar* topBar() const { return topBar_; }
    CommandesSidePanel* commandesPanel() const { return commandesPanel_; }
    // An order tapped in the panel: its dialog, for those who may consult orders.
    void ouvrirCommande(const Commande& commande);
    // The top bar's cash actions, checked against the cashier's rights.
    void ouvrirCaisse();
    void fermerCaisse();
    // The article sheet of one article (stock read afresh).
    void showArticleDetail(const catalogue::Article& a);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // A page over the counter: pushed on the counter's page stack, else
    // handed to the opener of the services.
    void ouvrirPage(QWidget* page, const QString& titre);
    void ouvrirFicheArticle(const catalogue::Article& a, const std::vector<catalogue::ArticleVariante>& liste,
                            bool service, const StockMap& table);
    void actualiser(unsigned changes);
    void actualiserPanier();
    void actualiserPages();
    void actualiserTopBar();
    void actualiserCommandes();
    bool focusEditable() const;
    void actualiserAttente();
    void ajusterLargeurs();

    static constexpr int kPanierMin = 260;
    static constexpr int kCommandesMin = 150;

    Services services_;
    std::unique_ptr<PosDialogsQt> dialogs_;
    std::unique_ptr<PosState> state_;
    PosTopBar* topBar_;
    QLabel* serveurAbsent_;
    // The sale on its way to the server, or waiting for its answer: a wait,
    // with its reference and a spinner.
    QWidget* venteEnAttente_;
    QLabel* venteEnAttenteTexte_;
    QStackedWidget* pages_;
    QWidget* comptoir_;
    QWidget* erreur_;
    QLabel* erreurTexte_;
    QWidget* expiree_;
    QLabel* expireeTexte_;
    QLabel* expireeResume_;
    QPushButton* expireeBouton_;
    QLabel* expireeRefus_;
    PosArticleZone* zone_;
    PosPanierPanel* panier_;
    CommandesSidePanel* commandesPanel_ = nullptr;
    int ordersKeyVu_ = 0;
    QWidget* poignee_;
    QWidget* commandesPoignee_ = nullptr;
    bool commandesVoulues_ = false;  // the orders panel, when the counter has room for it
    int panierWidth_ = 360;
    int commandesWidth_ = 210;
    bool filtreInstalle_ = false;
    bool demarre_ = false;
};

}  // namespace tavrin::ventes::pos
