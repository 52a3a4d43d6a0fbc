#pragma once

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::facturation {

// The invoicing operations a client machine has the server machine run,
// each once for its key.
inline constexpr const char* kOpAnnulerFacture = "annulerFacture";
inline constexpr const char* kOpAnnulerReglement = "annulerReglement";
inline constexpr const char* kOpValiderFacture = "validerFacture";
inline constexpr const char* kOpCreerFacture = "creerFacture";
inline constexpr const char* kOpValiderReglement = "validerReglement";
inline constexpr const char* kOpValiderAvoir = "validerAvoir";
inline constexpr const char* kOpAnnulerAvoir = "annulerAvoir";
inline constexpr const char* kOpAutoriserSoldeFacture = "autoriserSoldeFacture";

void registerFacturationLanOperations(LanOperationRegistry& registry);

// A client machine's call of one (the key is the operation's within the
// thread's user action); a refusal comes back as std::runtime_error with
// the server's text, as on the server machine.
Json facturationSurServeur(IsarDatabaseService& db, const char* operation, const Json& args);

}  // namespace tavrin::facturation
