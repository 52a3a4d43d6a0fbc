/*
 * Serves invoicing data to code under test from plain vectors and notes down what that code asks
 * for. List reads return a vector whole, by-id reads search the same vector, and both log the call
 * before answering. Writes and deletes go to the log alone, so a test fills the vectors before the
 * call and checks the log after it. The virtual bases let this part be combined with other
 * repository parts over one shared RecordingLog.
 */
#pragma once

#include "core/repository/data_repository_facturation.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's invoicing part: every call is
// logged with its arguments; reads answer what the test put in.
class RecordingRepositoryFacturation : public virtual DataRepositoryFacturation, public virtual RecordingLog {
public:
    // The vectors are independent: no method checks one against another, so a test fills just
    // those its code reads.
    std::vector<facturation::Facture> factures;
    std::vector<facturation::Devis> devisFacturation;
    std::vector<facturation::Taxe> taxes;
    std::vector<facturation::ConditionPaiement> conditionsPaiement;
    std::vector<facturation::Echeance> echeances;
    std::vector<facturation::Reglement> reglements;
    std::vector<facturation::Avoir> avoirs;

    std::vector<facturation::Facture> getAllFactures() override {
        record("getAllFactures");
        return factures;
    }
    // The id is logged whether or not it is found, so a miss still shows in the log. An unknown id
    // gives nullopt, as does an empty factures.
    std::optional<facturation::Facture> getFactureById(const std::string& id) override {
        record("getFactureById", Json::array({id}));
        return firstWithId(factures, id);
    }
    void addFacture(const facturation::Facture& f) override { record("addFacture", Json::array({f.toJson()})); }
    void updateFacture(const facturation::Facture& f) override { record("updateFacture", Json::array({f.toJson()})); }
    // An id that is not in factures is accepted the same way, since no lookup takes place. A
    // listed invoice stays readable through getFactureById afterwards.
    void deleteFacture(const std::string& id) override { record("deleteFacture", Json::array({id})); }

    std::vector<facturation::Devis> getAllDevisFacturation() override {
        record("getAllDevisFacturation");
        return devisFacturation;
    }
    void addDevisFacturation(const facturation::Devis& d) override {
        record("addDevisFacturation", Json::array({d.toJson()}));
    }
    void updateDevisFacturation(const facturation::Devis& d) override {
        record("updateDevisFacturation", Json::array({d.toJson()}));
    }
    void deleteDevisFacturation(const std::string& id) override {
        record("deleteDevisFacturation", Json::array({id}));
    }

    std::vector<facturation::Taxe> getAllTaxes() override {
        record("getAllTaxes");
        return taxes;
    }
    void addTaxe(const facturation::Taxe& t) override { record("addTaxe", Json::array({t.toJson()})); }
    void updateTaxe(const facturation::Taxe& t) override { record("updateTaxe", Json::array({t.toJson()})); }
    void deleteTaxe(const std::string& id) override { record("deleteTaxe", Json::array({id})); }

    std::vector<facturation::ConditionPaiement> getAllConditionsPaiement() override {
        record("getAllConditionsPaiement");
        return conditionsPaiement;
    }
    std::optional<facturation::ConditionPaiement> getConditionPaiementById(const std::string& id) override {
        record("getConditionPaiementById", Json::array({id}));
        return firstWithId(conditionsPaiement, id);
    }
    void addConditionPaiement(const facturation::ConditionPaiement& c) override {
        record("addConditionPaiement", Json::array({c.toJson()}));
    }
    void updateConditionPaiement(const facturation::ConditionPaiement& c) override {
        record("updateConditionPaiement", Json::array({c.toJson()}));
    }
    void deleteConditionPaiement(const std::string& id) override {
        record("deleteConditionPaiement", Json::array({id}));
    }

    std::vector<facturation::Echeance> getAllEcheances() override {
        record("getAllEcheances");
        return echeances;
    }
    void addEcheance(const facturation::Echeance& e) override { record("addEcheance", Json::array({e.toJson()})); }
    void updateEcheance(const facturation::Echeance& e) override {
        record("updateEcheance", Json::array({e.toJson()}));
    }
    void deleteEcheance(const std::string& id) override { record("deleteEcheance", Json::array({id})); }
    // A bulk delete is one entry with the invoice id, not one deleteEcheance entry per matching
    // row. The rows stay in echeances, so getAllEcheances still returns them.
    void deleteEcheancesByFactureId(const std::string& factureId) override {
        record("deleteEcheancesByFactureId", Json::array({factureId}));
    }

    std::vector<facturation::Reglement> getAllReglements() override {
        record("getAllReglements");
        return reglements;
    }
    void addReglement(const facturation::Reglement& r) override { record("addReglement", Json::array({r.toJson()})); }
    void updateReglement(const facturation::Reglement& r) override {
        record("updateReglement", Json::array({r.toJson()}));
    }
    void deleteReglement(const std::string& id) override { record("deleteReglement", Json::array({id})); }

    std::vector<facturation::Avoir> getAllAvoirs() override {
        record("getAllAvoirs");
        return avoirs;
    }
    void addAvoir(const facturation::Avoir& a) override { record("addAvoir", Json::array({a.toJson()})); }
    void updateAvoir(const facturation::Avoir& a) override { record("updateAvoir", Json::array({a.toJson()})); }
    void deleteAvoir(const std::string& id) override { record("deleteAvoir", Json::array({id})); }

private:
    // Works for an element type whose id can be compared with a string, so one helper serves both
    // by-id reads. It does not log; the callers record first, which leaves one entry per read.
    template <class T>
    static std::optional<T> firstWithId(const std::vector<T>& list, const std::string& id) {
        // Stops at the first match and returns a copy, so the caller cannot change the test's
        // vector through it. With ids F1, F2, F2, asking for F2 gives the second element.
        for (const auto& x : list)
            if (x.id == id) return x;
        return std::nullopt;
    }
};

}  // namespace tavrin::testing
