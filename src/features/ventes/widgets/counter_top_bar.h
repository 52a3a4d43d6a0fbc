#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/ventes/models/session_caisse.h"

class QHBoxLayout;

namespace tavrin::ventes {

// The initials of the user chip: the first letters of the first two words
// of the trimmed name, upper-cased; "?" for an empty name.
QString topBarInitials(const QString& displayName);

// The band across the top of the counter: its title and point of sale, the
// orders button, the open session's chip, the history and all-orders
// shortcuts, the cash open/close button and the user's chip. It runs only
// the actions it is given and calls no service.
class PosTopBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        std::optional<SessionCaisse> session{};
        bool showCommandesButton = false;
        bool commandesPanelShown = false;
        QString userName = "Utilisateur";
        QString pointDeVente{};
        QString commandesLabel = "Commandes";
        bool canVentesHistorique = false;
        bool canFermerCaisse = false;
        bool canOuvrirCaisse = false;
        bool canConsulterCaisse = false;
        bool canConsulterCommandes = false;
    };
    struct Actions {
        std::function<void()> toggleCommandes{};
        std::function<void()> ouvrirHistorique{};
        std::function<void()> ouvrirToutesCommandes{};
        std::function<void()> fermerCaisse{};
        std::function<void()> ouvrirCaisse{};
        std::function<void()> ouvrirEtatCaisse{};
    };
    PosTopBar(Actions actions, QWidget* parent = nullptr);
    // Rebuilt with the counter whenever its state changes.
    void setState(const State& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Actions actions_;
    QHBoxLayout* row_;
};

}  // namespace tavrin::ventes
