/*
 * Declares the invoicing operations that work through the server's documents, as overrides of the
 * DataRepositoryFacturation interface. Reads return records taken from collection documents such
 * as factures.json, while the tests expect the add, update and delete calls to throw LanWriteError
 * before any request leaves. The virtual base lets a class that combines several such operation
 * classes share a single DataRepositoryFacturation subobject.
 */
#pragma once

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_facturation.h"

namespace tavrin {

// Invoices, credit notes, settlements, due dates, payment terms, taxes and
// the invoicing quotes: the server's collection documents only (the local
// database serves them itself where it is open).
class LanFacturationOperations : public virtual DataRepositoryFacturation {
public:
    // Only binds the reference, so core must outlive this object.
    explicit LanFacturationOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<facturation::Facture> getAllFactures() override;
    // When two records carry the same id, the one listed first in the document is returned.
    std::optional<facturation::Facture> getFactureById(const std::string& id) override;
    void addFacture(const facturation::Facture& f) override;
    void updateFacture(const facturation::Facture& f) override;
    void deleteFacture(const std::string& id) override;
    // Reads the devis_facturation document; the quotes LanVentesOperations::getDevis returns are
    // separate records.
    std::vector<facturation::Devis> getAllDevisFacturation() override;
    void addDevisFacturation(const facturation::Devis& d) override;
    void updateDevisFacturation(const facturation::Devis& d) override;
    void deleteDevisFacturation(const std::string& id) override;
    std::vector<facturation::Taxe> getAllTaxes() override;
    void addTaxe(const facturation::Taxe& t) override;
    void updateTaxe(const facturation::Taxe& t) override;
    void deleteTaxe(const std::string& id) override;
    std::vector<facturation::ConditionPaiement> getAllConditionsPaiement() override;
    std::optional<facturation::ConditionPaiement> getConditionPaiementById(const std::string& id) override;
    void addConditionPaiement(const facturation::ConditionPaiement& c) override;
    void updateConditionPaiement(const facturation::ConditionPaiement& c) override;
    void deleteConditionPaiement(const std::string& id) override;
    std::vector<facturation::Echeance> getAllEcheances() override;
    void addEcheance(const facturation::Echeance& e) override;
    void updateEcheance(const facturation::Echeance& e) override;
    void deleteEcheance(const std::string& id) override;
    // Takes the id of an invoice, not of a due date, and is refused like the other writes.
    void deleteEcheancesByFactureId(const std::string& factureId) override;
    std::vector<facturation::Reglement> getAllReglements() override;
    void addReglement(const facturation::Reglement& r) override;
    void updateReglement(const facturation::Reglement& r) override;
    void deleteReglement(const std::string& id) override;
    std::vector<facturation::Avoir> getAllAvoirs() override;
    void addAvoir(const facturation::Avoir& a) override;
    void updateAvoir(const facturation::Avoir& a) override;
    void deleteAvoir(const std::string& id) override;

private:
    // Not owned. Being a reference, it also rules out assigning one instance to another.
    DataRepositoryCore& core_;
};

}  // namespace tavrin
