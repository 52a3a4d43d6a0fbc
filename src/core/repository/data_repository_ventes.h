/*
 * Declares the record access that callers use without knowing where the records live. Lists come
 * back by value and lookups of one record come back as an optional, so "not found" is an empty
 * result. Writes return nothing: an implementation reports a refusal by throwing, as
 * LanVentesOperations does with LanWriteError.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/devis/models/devis.h"
#include "features/tpe/models/tpe_transaction.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for sales, orders, cash sessions, the quotes module and
// payment-terminal transactions. Same arguments and results as the service's
// operations of the same names.
class DataRepositoryVentes {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~DataRepositoryVentes() = default;

    virtual std::vector<ventes::Vente> getVentes() = 0;
    virtual void addVente(const ventes::Vente& v) = 0;
    virtual void updateVente(const ventes::Vente& v) = 0;
    virtual void deleteVente(const std::string& id) = 0;

    virtual std::vector<ventes::Commande> getCommandes() = 0;
    virtual std::optional<ventes::Commande> getCommandeById(const std::string& id) = 0;
    virtual void addCommande(const ventes::Commande& c) = 0;
    virtual void updateCommande(const ventes::Commande& c) = 0;
    virtual void deleteCommande(const std::string& id) = 0;

    virtual std::vector<ventes::SessionCaisse> getSessionsCaisse() = 0;
    // LanVentesOperations compares the opening time only and includes both bounds, so start equal
    // to end still matches a session opened at that instant.
    virtual std::vector<ventes::SessionCaisse> getSessionsCaisseByDateRange(const DateTime& start,
                                                                            const DateTime& end) = 0;
    // More than one session can be open at once, for different cashiers; LanVentesOperations then
    // returns the first in list order.
    virtual std::optional<ventes::SessionCaisse> getSessionCaisseOuverte() = 0;
    virtual std::optional<ventes::SessionCaisse> getSessionCaisseOuverteParCaissier(const std::string& caissierId) = 0;
    virtual void addSessionCaisse(const ventes::SessionCaisse& s) = 0;
    virtual void updateSessionCaisse(const ventes::SessionCaisse& s) = 0;
    virtual void deleteSessionCaisse(const std::string& id) = 0;

    virtual std::vector<devis::Devis> getDevis() = 0;
    virtual std::optional<devis::Devis> getDevisById(const std::string& id) = 0;
    virtual void addDevis(const devis::Devis& d) = 0;
    virtual void updateDevis(const devis::Devis& d) = 0;
    virtual void deleteDevis(const std::string& id) = 0;

    // Terminal transactions can be listed and updated through this interface, but not added or
    // deleted.
    virtual std::vector<tpe::TpeTransaction> getTpeTransactions() = 0;
    virtual void updateTpeTransaction(const tpe::TpeTransaction& t) = 0;
};

}  // namespace tavrin
