#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on invoices, the invoicing copy of
// quotes, taxes, payment terms, due dates, settlements and credit notes, and
// on the invoicing number counters; IsarDatabaseService inherits them.
//
// The seven record kinds share one shape: lists in storage order; an add
// replaces a stored row of the same identifier ("insert" event); an update
// keeps the stored row's key and always says "update"; a delete of a missing
// identifier does nothing. No deletion log.
class IsarFacturationOperations {
public:
    Subscription watchFactures(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Facture> getAllFactures();
    std::int64_t countFactures();
    // Invoices dated (dateFacture) between start and end, both included, in
    // storage order, through the date index.
    std::vector<facturation::Facture> getFacturesByDateRange(const DateTime& start, const DateTime& end);
    std::optional<facturation::Facture> getFactureById(const std::string& id);
    void addFacture(const facturation::Facture& f);
    void updateFacture(const facturation::Facture& f);
    void deleteFacture(const std::string& id);

    Subscription watchDevisFacturation(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Devis> getAllDevisFacturation();
    std::int64_t countDevisFacturation();
    // Invoicing quotes dated (dateDevis) between start and end, both included,
    // newest first (ties in storage order), through the date index; on a client
    // machine the repository's quotes filtered the same way, ties in list order.
    std::vector<facturation::Devis> getDevisFacturationByDateRange(const DateTime& start, const DateTime& end);
    void addDevisFacturation(const facturation::Devis& d);
    void updateDevisFacturation(const facturation::Devis& d);
    void deleteDevisFacturation(const std::string& id);

    Subscription watchTaxes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Taxe> getAllTaxes();
    std::int64_t countTaxes();
    void addTaxe(const facturation::Taxe& t);
    void updateTaxe(const facturation::Taxe& t);
    void deleteTaxe(const std::string& id);

    Subscription watchConditionsPaiement(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::ConditionPaiement> getAllConditionsPaiement();
    std::int64_t countConditionsPaiement();
    std::optional<facturation::ConditionPaiement> getConditionPaiementById(const std::string& id);
    void addConditionPaiement(const facturation::ConditionPaiement& c);
    void updateConditionPaiement(const facturation::ConditionPaiement& c);
    void deleteConditionPaiement(const std::string& id);

    Subscription watchEcheances(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Echeance> getAllEcheances();
    std::int64_t countEcheances();
    void addEcheance(const facturation::Echeance& e);
    void updateEcheance(const facturation::Echeance& e);
    void deleteEcheance(const std::string& id);
    // Removes every due date of the invoice (exact identifier) in one write
    // transaction, with one "delete" event per due date.
    void deleteEcheancesByFactureId(const std::string& factureId);

    Subscription watchReglements(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Reglement> getAllReglements();
    std::int64_t countReglements();
    void addReglement(const facturation::Reglement& r);
    void updateReglement(const facturation::Reglement& r);
    void deleteReglement(const std::string& id);
    std::optional<facturation::Reglement> getReglementById(const std::string& id);
    // The validated settlements that no treasury operation names, in the
    // order getAllReglements gives: the server machine picks them in one
    // statement and reads only their rows.
    std::vector<facturation::Reglement> getReglementsValidesNonNommes();

    Subscription watchAvoirs(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<facturation::Avoir> getAllAvoirs();
    std::int64_t countAvoirs();
    void addAvoir(const facturation::Avoir& a);
    void updateAvoir(const facturation::Avoir& a);
    void deleteAvoir(const std::string& id);

    // --- number counters ---------------------------------------------------------
    // Counters live in the server machine's file only and never travel.
    //
    // Draws the next number under key (1 for a new key) in one write
    // transaction: numbering callers draw with this, never read-then-set. On a
    // client machine the server draws it; a draw that fails raises, a number
    // is never made up. A missing order-year key ("CMD_<yy>") or session-day key
    // ("POS_<ddMMyyyy>") first takes the highest number already used in that
    // year's order (that day's session) references, so a restored file or a
    // lost counter never hands out a used reference again. An integer-id key
    // ("ID_<collection>", see nextIntegerId) gives one more than the larger
    // of its counter and the highest identifier stored in that collection.
    // With a count above 1, draws that many numbers in the one step and
    // returns the last: the block is [last - count + 1, last].
    std::int64_t nextSequenceFacturation(const std::string& key, std::int64_t count = 1);
    // The last number given under key, 0 when none (and on a client machine).
    std::int64_t getSequenceFacturation(const std::string& key);
    // Sets a counter outright; refused on a client machine (kClientModeUnavailable).
    void setSequenceFacturation(const std::string& key, std::int64_t value);

protected:
    IsarFacturationOperations() = default;
    ~IsarFacturationOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
