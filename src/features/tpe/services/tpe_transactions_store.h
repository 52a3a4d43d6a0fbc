#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/tpe/models/tpe_transaction.h"
#include "platform/date_time.h"

namespace tavrin {

class DataRepositoryVentes;
class IsarDatabaseService;
class LanOperationRegistry;

namespace tpe {

// The stored payment requests change against the rows as stored now, by the
// server machine on a client machine: a list fetched from the payment
// service is merged in one transaction (a final status stored meanwhile is
// never undone), and a status check sets only the status and payment time.
inline constexpr const char* kOpFusionnerTpe = "tpe.fusionner";
inline constexpr const char* kOpStatutTpe = "tpe.statut";
void registerTpeLanOperations(LanOperationRegistry& registry);

// Stores what changed of the received list and answers the list as kept
// (statuses as tpeFusionner keeps them).
std::vector<TpeTransaction> fusionnerTransactionsTpe(DataRepositoryVentes& repo,
                                                     const std::vector<TpeTransaction>& recus);
std::vector<TpeTransaction> fusionnerTransactionsTpe(IsarDatabaseService& db, const std::vector<TpeTransaction>& recus);

// Sets the stored request's status (and payment time when given) unless it
// is already so; a final status is not replaced by a waiting one. Nothing
// for a request not stored. Answers whether it wrote.
bool enregistrerStatutTpe(DataRepositoryVentes& repo, const std::string& id, const std::string& status,
                          const std::optional<DateTime>& paidAt);
bool enregistrerStatutTpe(IsarDatabaseService& db, const std::string& id, const std::string& status,
                          const std::optional<DateTime>& paidAt);

}  // namespace tpe
}  // namespace tavrin
