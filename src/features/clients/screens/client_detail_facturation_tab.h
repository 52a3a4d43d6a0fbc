#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "core/responsive/device_type.h"
#include "features/clients/screens/client_detail_data.h"

class QScrollArea;

namespace tavrin::ventes {
class LatestLoad;
}
namespace tavrin::facturation {
struct FacturationScreenServices;
}

namespace tavrin::clients {

// The overview figures of "Facturation": the client's sales, and the
// invoices that bill the client on their own (a validated invoice counts its
// total, what was settled of it and what remains).
struct ClientDetailFacturationChiffres {
    double totalFacture = 0;
    double paye = 0;
    double enAttente = 0;
    int nbFactures = 0;
};
ClientDetailFacturationChiffres clientDetailFacturationChiffres(const std::vector<ventes::Vente>& ventes,
                                                                const std::vector<facturation::Facture>& factures = {});
// What the client still owes on the invoices that bill the client on their
// own; a sale's debt is already in the account's movements.
double clientDetailResteFactures(const std::vector<ventes::Vente>& ventes, const std::vector<facturation::Facture>& factures);
// A quote's amount in the shop's currency, as every amount of the file.
QString clientDetailMontantDevis(double montant);

// "Facturation": the overview of the sales, the three latest invoices and
// quotes, the forms for a new document and the release of a deposit
// invoice's balance to the treasury.
class ClientDetailFacturationTab : public QWidget {
    Q_OBJECT
public:
    ClientDetailFacturationTab(Client client, ClientDetailServices services, QWidget* parent = nullptr);
    ~ClientDetailFacturationTab() override;
    void setData(const ClientDetailData& data, DeviceType device);
    // Runs after an authorisation or the return from a form, for the file to reload.
    void setOnChanged(std::function<void()> fn) { onChanged_ = std::move(fn); }

    void autoriserSolde(const facturation::Facture& f);
    void creerFacture(const std::string& type);  // "facture" or "proforma"
    void creerDevis();

private:
    facturation::FacturationScreenServices facturationServices() const;

    Client client_;
    ClientDetailServices services_;
    std::function<void()> onChanged_;
    std::unique_ptr<ventes::LatestLoad> action_;
    QScrollArea* scroll_;
};

}  // namespace tavrin::clients
