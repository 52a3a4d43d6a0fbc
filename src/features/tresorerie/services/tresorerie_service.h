#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::comptabilite {
class ComptabiliteService;
}

namespace tavrin::tresorerie {

// How addOperation stores an operation.
struct AjoutOperation {
    // The money is already booked elsewhere (the cash desk's float, takings
    // and deposit, a settlement whose sale entry holds the cash): the
    // operation moves the balance but asks for no journal entry.
    bool sansEcriture = false;
};

// The treasury: cash, bank and mobile-money accounts, their operations and
// balances, and transfers between two accounts of the business. Keeps
// nothing in memory: every call reads the store. Dates, identifiers and
// number years come from the application clock.
//
// On the server machine each change of money is one transaction: an
// operation with its account's balance, an account with the default mark
// cleared elsewhere, an approved transfer with its twin and both balances.
// On a client machine the writes go to the server, and a refused one
// reaches the caller.
class TresorerieService {
public:
    static TresorerieService& instance();
    TresorerieService(IsarDatabaseService& db, comptabilite::ComptabiliteService& comptabilite);
    TresorerieService(const TresorerieService&) = delete;
    TresorerieService& operator=(const TresorerieService&) = delete;

    // --- accounts -------------------------------------------------------------------
    std::vector<CompteTresorerie> getComptes();
    std::optional<CompteTresorerie> getCompteById(const std::string& id);
    std::vector<CompteTresorerie> getComptesByType(TypeCompte type);
    // Latest dateOperation first.
    std::vector<OperationTresorerie> getOperationsByCompte(const std::string& compteId);
    // "BQ-001", "CA-012", "MM-1000": the next number of the type's counter
    // ("CPT_BQ"), never one already given, on any machine.
    std::string generateNumeroCompte(TypeCompte type);
    // A default account takes the mark from every other one, in the same
    // transaction.
    void addCompte(const CompteTresorerie& compte);
    void updateCompte(const CompteTresorerie& compte);
    // Refused while the account has operations of its own.
    void deleteCompte(const std::string& id);
    // A new cash account "Caisse", marked default, stored and returned.
    CompteTresorerie creerCompteDefaut();

    // --- operations -------------------------------------------------------------------
    // Latest dateOperation first.
    std::vector<OperationTresorerie> getOperations();
    std::optional<OperationTresorerie> getOperationById(const std::string& id);
    // Both bounds included; refused on a client machine.
    std::vector<OperationTresorerie> getOperationsByDateRange(const DateTime& start, const DateTime& end);
    // "OPT-2026-00001": the next number of the year's counter ("OPT_2026").
    std::string generateNumeroOperation();

    // Stores the operation; a validated one moves its account's balance in
    // the same transaction and asks for its journal entry (whose failure is
    // dropped) unless told not to.
    void addOperation(const OperationTresorerie& operation, AjoutOperation options = {});
    // Replaces a stored operation and recomputes the balances concerned in
    // one transaction; the journal entry when it has just been validated.
    // Nothing for an unknown id.
    void updateOperation(const OperationTresorerie& operation);
    // soldeCourant = soldeInitial + the signed validated operations.
    void recalculerSoldeCompte(const std::string& compteId);
    // Validates a transfer request and adds its incoming twin on the
    // destination account: one transaction for both operations and balances.
    void approuverDemandeVirement(const OperationTresorerie& demande, const std::string& userId,
                                  const std::string& userName);

private:
    void effacerAutresDefauts(const CompteTresorerie& compte);
    void demanderEcriture(const OperationTresorerie& operation);
    DateTime maintenant() const;

    IsarDatabaseService& db_;
    comptabilite::ComptabiliteService& comptabilite_;
};

}  // namespace tavrin::tresorerie
