/*
 * Sets the contract for reading and writing invoicing records, one group of methods for each kind
 * of record. It holds no state and every operation is pure virtual, so callers work through a
 * reference or pointer to an implementation. Each kind has a full listing plus add, update and
 * delete, and only invoices and payment terms can also be looked up singly. The LAN implementation
 * answers the reads and refuses all the writes, so code calling a write through this interface
 * must be ready for an exception.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/avoir.h"
#include "features/facturation/models/condition_paiement.h"
#include "features/facturation/models/devis.h"
#include "features/facturation/models/echeance.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/models/taxe.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for invoicing. Same arguments and results as the service's
// operations of the same names. The number counters go through
// nextSequence("facturation", key) of the repository interface.
class DataRepositoryFacturation {
public:
    // Virtual so that deleting an implementation through a pointer to this interface runs the
    // implementation's destructor.
    virtual ~DataRepositoryFacturation() = default;

    virtual std::vector<facturation::Facture> getAllFactures() = 0;
    // An empty optional stands for no invoice found, so test the result before dereferencing it.
    virtual std::optional<facturation::Facture> getFactureById(const std::string& id) = 0;
    virtual void addFacture(const facturation::Facture& f) = 0;
    virtual void updateFacture(const facturation::Facture& f) = 0;
    virtual void deleteFacture(const std::string& id) = 0;

    virtual std::vector<facturation::Devis> getAllDevisFacturation() = 0;
    virtual void addDevisFacturation(const facturation::Devis& d) = 0;
    virtual void updateDevisFacturation(const facturation::Devis& d) = 0;
    virtual void deleteDevisFacturation(const std::string& id) = 0;

    virtual std::vector<facturation::Taxe> getAllTaxes() = 0;
    virtual void addTaxe(const facturation::Taxe& t) = 0;
    virtual void updateTaxe(const facturation::Taxe& t) = 0;
    virtual void deleteTaxe(const std::string& id) = 0;

    virtual std::vector<facturation::ConditionPaiement> getAllConditionsPaiement() = 0;
    // Payment terms have a lookup by id like invoices; for the other kinds a caller searches the
    // full listing.
    virtual std::optional<facturation::ConditionPaiement> getConditionPaiementById(const std::string& id) = 0;
    virtual void addConditionPaiement(const facturation::ConditionPaiement& c) = 0;
    virtual void updateConditionPaiement(const facturation::ConditionPaiement& c) = 0;
    virtual void deleteConditionPaiement(const std::string& id) = 0;

    virtual std::vector<facturation::Echeance> getAllEcheances() = 0;
    virtual void addEcheance(const facturation::Echeance& e) = 0;
    virtual void updateEcheance(const facturation::Echeance& e) = 0;
    virtual void deleteEcheance(const std::string& id) = 0;
    // Takes the id of the invoice, not of an échéance, so one call can concern several records.
    // Passing an échéance id here compiles just as well, since both are plain strings.
    virtual void deleteEcheancesByFactureId(const std::string& factureId) = 0;

    virtual std::vector<facturation::Reglement> getAllReglements() = 0;
    virtual void addReglement(const facturation::Reglement& r) = 0;
    virtual void updateReglement(const facturation::Reglement& r) = 0;
    virtual void deleteReglement(const std::string& id) = 0;

    virtual std::vector<facturation::Avoir> getAllAvoirs() = 0;
    virtual void addAvoir(const facturation::Avoir& a) = 0;
    virtual void updateAvoir(const facturation::Avoir& a) = 0;
    virtual void deleteAvoir(const std::string& id) = 0;
};

}  // namespace tavrin
