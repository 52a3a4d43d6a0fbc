#pragma once

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_ventes.h"

namespace tavrin {

// Sales, orders, cash sessions, quotes and payment-terminal transactions,
// read from the local database when it is open (sales and terminal
// transactions), else from the server's collection documents. Written to the
// local database when it is open; on a client machine, a sale, an order, a
// cash session or a terminal transaction is written by the server machine's
// operations only, so its whole-record writes here throw LanWriteError.
class LanVentesOperations : public virtual DataRepositoryVentes {
public:
    explicit LanVentesOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<ventes::Vente> getVentes() override;
    void addVente(const ventes::Vente& v) override;
    void updateVente(const ventes::Vente& v) override;
    void deleteVente(const std::string& id) override;

    std::vector<ventes::Commande> getCommandes() override;
    std::optional<ventes::Commande> getCommandeById(const std::string& id) override;
    void addCommande(const ventes::Commande& c) override;
    void updateCommande(const ventes::Commande& c) override;
    void deleteCommande(const std::string& id) override;

    std::vector<ventes::SessionCaisse> getSessionsCaisse() override;
    std::vector<ventes::SessionCaisse> getSessionsCaisseByDateRange(const DateTime& start,
                                                                    const DateTime& end) override;
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverte() override;
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverteParCaissier(const std::string& caissierId) override;
    void addSessionCaisse(const ventes::SessionCaisse& s) override;
    void updateSessionCaisse(const ventes::SessionCaisse& s) override;
    void deleteSessionCaisse(const std::string& id) override;

    std::vector<devis::Devis> getDevis() override;
    std::optional<devis::Devis> getDevisById(const std::string& id) override;
    void addDevis(const devis::Devis& d) override;
    void updateDevis(const devis::Devis& d) override;
    void deleteDevis(const std::string& id) override;

    std::vector<tpe::TpeTransaction> getTpeTransactions() override;
    void updateTpeTransaction(const tpe::TpeTransaction& t) override;

private:
    DataRepositoryCore& core_;
};

}  // namespace tavrin
