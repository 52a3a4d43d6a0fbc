#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "features/ventes/screens/pos_dialogs.h"
#include "features/ventes/screens/pos_state.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin::ventes::pos {

class PosArticleZone;
class PosPanierPanel;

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
    };

    explicit PosScreen(Services services, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosState& state() { return *state_; }
    PosArticleZone* articleZone() const { return zone_; }
    PosPanierPanel* panierPanel() const { return panier_; }
    int panierWidth() const { return panierWidth_; }
    // Moves the cart's handle by dx (left widens the cart), within 260..600.
    void glisserPoignee(int dx);
    // The article sheet of one article (stock read afresh).
    void showArticleDetail(const catalogue::Article& a);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void actualiser(unsigned changes);
    void actualiserPanier();
    void actualiserPages();
    bool focusEditable() const;

    Services services_;
    std::unique_ptr<PosDialogsQt> dialogs_;
    std::unique_ptr<PosState> state_;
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
    QWidget* poignee_;
    int panierWidth_ = 360;
    bool filtreInstalle_ = false;
    bool demarre_ = false;
};

}  // namespace tavrin::ventes::pos
