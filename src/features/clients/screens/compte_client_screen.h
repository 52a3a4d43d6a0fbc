#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/screens/client_form_screen.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin::clients {

class CompteMouvementsList;

// One client's account: the stored balance and the movements, newest first,
// with the deposit action. Reads run on a worker; a failed read keeps what
// was shown and says so. The balance shown is the client's stored `solde`,
// read again at each load.
class CompteClientScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompteClientScreen(Client client, ClientScreensServices services = {}, QWidget* parent = nullptr);
    ~CompteClientScreen() override;

    // What a movement's tile shows.
    struct Tuile {
        QString titre;
        QString note;  // empty without one
        QString date;  // "dd/MM/yyyy HH:mm", local time
        QString montant;  // "+1500 FCFA", "-300 FCFA"
        QString solde;    // "Solde: 1200"
        bool credit = true;
    };
    static Tuile tuile(const MouvementCompteClient& m);
    static QString formatDate(const DateTime& t);

    const Client& client() const { return client_; }
    const std::vector<MouvementCompteClient>& mouvements() const { return mouvements_; }
    bool loading() const { return loading_; }

    void load();
    // Opens the deposit dialog; reloads once a deposit is stored.
    void ouvrirDepot();
    // The dialog opened by ouvrirDepot, while it is open.
    QDialog* depotOuvert() const;

private:
    void redraw();

    Client client_;
    ClientScreensServices services_;
    std::vector<MouvementCompteClient> mouvements_;
    bool loading_ = true;
    Subscription refreshSub_;
    std::unique_ptr<ventes::LatestLoad> load_;
    QPointer<QDialog> depot_;
    QLabel* sousTitre_;
    QStackedWidget* pile_;
    QWidget* soldeCard_;
    QLabel* soldeIcone_;
    QLabel* soldeValeur_;
    QPushButton* solder_;
    CompteMouvementsList* liste_;
};

}  // namespace tavrin::clients
