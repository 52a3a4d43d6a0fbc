#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::stocks {

// The stock's multi-document operations a client machine has the server
// machine run, each once for its key.
inline constexpr const char* kOpEffectuerSortie = "stocks.effectuerSortie";
inline constexpr const char* kOpCreerDemandeApprovisionnement = "stocks.creerDemandeApprovisionnement";
inline constexpr const char* kOpDeciderDemande = "stocks.deciderDemandeDestockage";
inline constexpr const char* kOpEnregistrerReceptionEB = "stocks.enregistrerReceptionEB";
inline constexpr const char* kOpEffectuerTransfert = "stocks.effectuerTransfert";
inline constexpr const char* kOpTransferStockEmplacements = "stocks.transferStockEmplacements";

// Adds them to the registry the LAN server runs from.
void registerStocksLanOperations(LanOperationRegistry& registry);

// A client machine's call of one. The key is the movement id the screen drew
// once for its action when there is one (so that a retry, even from a new
// action, meets the first result), else the operation's within the thread's
// action. A refusal of the rules comes back as StockRefusee with the server's text.
Json stockSurServeur(IsarDatabaseService& db, const char* operation, const std::optional<std::string>& mouvementId,
                     const Json& args);

}  // namespace tavrin::stocks
