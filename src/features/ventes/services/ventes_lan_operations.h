#pragma once

#include <functional>
#include <string>

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
struct LanOperationCaller;
}  // namespace tavrin

namespace tavrin::ventes {

// The sales' multi-document operations a client machine has the server
// machine run, each once for its key.
inline constexpr const char* kOpValiderVente = "validerVente";
inline constexpr const char* kOpAnnulerVente = "annulerVente";
// Asked by the stock keeper's rejection: the asker needs "reception_livraison".
inline constexpr const char* kOpAnnulerVenteRefusDestockage = "annulerVenteApresRefusDestockage";
inline constexpr const char* kOpFinaliserVente = "finaliserVenteApresDestockage";
inline constexpr const char* kOpCaisseEnregistrerVente = "caisse.enregistrerVente";
inline constexpr const char* kOpCaissePaiementsAjoutes = "caisse.enregistrerPaiementsAjoutes";
inline constexpr const char* kOpCaisseOuvrir = "caisse.ouvrir";
inline constexpr const char* kOpCaisseFermer = "caisse.fermer";

class VentesService;

// The server's sales services for one operation of the asking account, for
// another module's operation that has a sale step (a destocking decision):
// f runs with them; a refusal of the sale's rules becomes the operation's.
Json avecVentesDuServeur(IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args,
                         const std::function<Json(VentesService&)>& f);

// Adds them to the registry the LAN server runs from.
void registerVentesLanOperations(LanOperationRegistry& registry);

// A client machine's call of one: the key is the operation's within the
// thread's user action; a refusal of the sale's rules comes back as
// VenteRefusee with the server's text.
Json venteSurServeur(IsarDatabaseService& db, const char* operation, const Json& args);

}  // namespace tavrin::ventes
