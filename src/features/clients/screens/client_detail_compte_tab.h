#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/facturation/models/facture.h"
#include "features/ventes/models/vente.h"

class QDialog;
class QLabel;
class QVBoxLayout;

namespace tavrin::clients {

class CompteMouvementsList;

// The invoices billed on their own, as lines of the client's account: a
// debit of each invoice's total on its date, and a credit of what was paid
// on it.
std::vector<MouvementCompteClient> clientDetailLignesFactures(const std::vector<ventes::Vente>& ventes,
                                                              const std::vector<facturation::Facture>& factures);

// The account tab of the client file: the balance its movements make, the
// deposit button, and one tile per movement, newest first.
class ClientDetailCompteTab : public QWidget {
    Q_OBJECT
public:
    explicit ClientDetailCompteTab(ClientScreensServices services, QWidget* parent = nullptr);

    // `client` is the freshest record of the client, the one a deposit is for.
    // The balance is the account's movements less what the client still owes
    // on invoices that never went through the account. `lignesFactures` are
    // those invoices and what was paid on them (clientDetailLignesFactures):
    // the list shows them among the movements, with the balance each leaves,
    // so that its last line is the balance above it.
    void setData(const Client& client, const std::vector<MouvementCompteClient>& mouvements, double resteFactures = 0,
                 const std::vector<MouvementCompteClient>& lignesFactures = {});
    // Runs once a deposit is stored, for the file to reload.
    void setOnDeposited(std::function<void()> fn) { onDeposited_ = std::move(fn); }

    double solde() const { return solde_; }
    void ouvrirDepot();
    QDialog* depotOuvert() const;

private:
    ClientScreensServices services_;
    Client client_;
    double solde_ = 0;
    std::function<void()> onDeposited_;
    QPointer<QDialog> depot_;
    QWidget* band_;
    QLabel* icone_;
    QLabel* valeur_;
    QLabel* detail_ = nullptr;
    CompteMouvementsList* liste_;
};

}  // namespace tavrin::clients
