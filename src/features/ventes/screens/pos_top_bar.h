#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "features/ventes/models/session_caisse.h"

class QHBoxLayout;

namespace tavrin::ventes::pos {

// The band across the top of the counter: the point of sale, the orders
// button, the open session's chip, the history and all-orders shortcuts, the
// cash open/close button and the user. It keeps no state: the counter sets
// its inputs again whenever they change, and it runs only the actions given.
class PosTopBar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::optional<SessionCaisse> session;
        bool boutonCommandes = false;
        bool panneauCommandes = false;
        QString nomUtilisateur;
        QString pointDeVente;
        QString libelleCommandes = "Commandes";
        bool historique = false, fermerCaisse = false, ouvrirCaisse = false, consulterCaisse = false,
             toutesCommandes = false;
    };
    struct Actions {
        std::function<void()> basculerCommandes, historique, toutesCommandes, fermerCaisse, ouvrirCaisse, session;
    };

    explicit PosTopBar(Actions actions, QWidget* parent = nullptr);
    void setInputs(const Inputs& inputs);

    // The first letters of the first two words, "?" for an empty name.
    static QString initiales(const QString& nom);

private:
    Actions a_;
    QHBoxLayout* h_;
};

}  // namespace tavrin::ventes::pos
