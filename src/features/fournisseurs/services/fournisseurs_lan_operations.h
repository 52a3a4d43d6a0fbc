#pragma once

#include <functional>
#include <string>

#include "features/fournisseurs/models/fournisseur.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::fournisseurs {

// A new supplier stored under the identifier the asking machine drew for the
// user's action: {"fournisseur": record}, answered {"fournisseur"} as stored
// (the one already under that identifier when a press again meets it).
inline constexpr const char* kOpCreerFournisseur = "fournisseurs.creer";
// A supplier's removal: {"fournisseurId", "userId", "userName"}, answered
// {"supprime"}, false when none was stored under it (already gone: the
// removal holds). The server machine journals the removal it makes.
inline constexpr const char* kOpSupprimerFournisseur = "fournisseurs.supprimer";

inline constexpr const char* kFournisseurEmailPris = "Un fournisseur avec cet email existe déjà : ";

// The supplier under its identifier on this machine's database, in one
// transaction: the one already stored under it, else f added; refused
// (std::runtime_error) when another supplier has its e-mail.
Fournisseur creerFournisseurIci(IsarDatabaseService& db, const Fournisseur& f);
// Whether a supplier was stored under id before this removed it; avant runs
// on the stored supplier first, in the same write (a throw keeps it).
bool supprimerFournisseurIci(IsarDatabaseService& db, const std::string& id,
                             const std::function<void(const Fournisseur&)>& avant = {});

// The suppliers' writes a client machine has the server machine run once for
// its key.
void registerFournisseursLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::fournisseurs
