#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::stocks {

// Warehouses and locations made and removed by intention: on the machine
// holding the database one transaction, on a client machine one operation of
// the server, keyed by the record's id drawn at the user's first press, so
// that a press again after a lost answer meets the record the first one made
// (never a second one) or the removal already done.
inline constexpr const char* kOpCreerEntrepot = "stocks.creerEntrepot";
inline constexpr const char* kOpSupprimerEntrepot = "stocks.supprimerEntrepot";
inline constexpr const char* kOpCreerEmplacement = "stocks.creerEmplacement";
inline constexpr const char* kOpSupprimerEmplacement = "stocks.supprimerEmplacement";
inline constexpr const char* kOpRetirerLigneEmplacement = "stocks.retirerLigneEmplacement";

// What a warehouse form asks for; the code is drawn where the warehouse is
// stored, from the stored list, so that two machines never give one code twice.
struct NouvelEntrepot {
    std::string id;
    std::string nom;
    TypeEmplacement type = TypeEmplacement::entrepot;
    std::optional<std::string> description;
    std::optional<std::string> adresse;
    std::optional<double> capacite;
    // The site's default point of sale: answered by the one stored (coded
    // PDV-001 or named as the default) when there is one.
    bool parDefaut = false;
};

// Stores it (with its default location) and answers it as stored; one
// already stored under the id is answered as it stands.
Entrepot enregistrerNouvelEntrepot(IsarDatabaseService& db, const NouvelEntrepot& demande);
// One already gone is no fault.
void retirerEntrepot(IsarDatabaseService& db, const std::string& id);

// A new location. reprendreStocksDuParent: the parent's rows move whole to
// it in the same write (a location placed under one that held stock).
// Refused with StockRefusee when the parent is gone (removed meanwhile).
Emplacement enregistrerNouvelEmplacement(IsarDatabaseService& db, const Emplacement& demande,
                                         bool reprendreStocksDuParent);
// Removes the location with its stock rows and, with branche, every location
// under it and their rows, each after its descendants. Answers the ids of the
// locations removed (none when it was gone already).
std::vector<std::string> retirerEmplacement(IsarDatabaseService& db, const std::string& id, bool branche);
// Takes one article's row out of its location; its stock leaves the
// article's figure with it. One already gone is no fault.
void retirerLigneEmplacement(IsarDatabaseService& db, const std::string& ligneId);

void registerLieuxEcrituresLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::stocks
