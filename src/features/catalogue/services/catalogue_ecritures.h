#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/stock_emplacement.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::catalogue {

inline constexpr const char* kDroitGererFormules = "gerer_formules";
inline constexpr const char* kFormuleDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";

// Administrators, and users whose own rights hold "gerer_formules", manage set menus.
bool peutGererFormules(const std::optional<users::User>& user);

// The catalogue's single-record writes a screen asks for by intention: on
// the server machine one transaction, on a client machine one operation of
// the server applied once for this thread's action key (a retry after a lost
// answer meets the first result).
inline constexpr const char* kOpSupprimerFormule = "catalogue.supprimerFormule";
inline constexpr const char* kOpStocksInitiauxVariante = "catalogue.stocksInitiauxVariante";

// Removes the set menu; one already gone is no fault (removed by the same
// press whose answer was lost, or by another machine meanwhile).
void supprimerFormule(IsarDatabaseService& db, const std::string& formuleId);

// The opening stock of a new variant at each location: a row the location
// already holds for the variant stays as it is (a second press of the same
// creation never resets a stock that moved since).
struct StockInitialVariante {
    std::string emplacementId;
    double quantite = 0;
};
void creerStocksInitiauxVariante(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                                 const std::vector<StockInitialVariante>& lignes);

void registerCatalogueEcrituresLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::catalogue
