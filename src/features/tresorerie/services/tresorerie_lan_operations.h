#pragma once

#include <array>

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::tresorerie {

// The treasury operations that move an account and its entry, which a
// client machine has the server machine run, each once for its key.
inline constexpr const char* kOpAjouterOperation = "tresorerie.addOperation";
// A new account from the treasury accounts screen: {"compte"}, answered
// {"compte"} as stored. The server numbers it and moves the default mark in
// the same transaction; an account already stored under the id (a first try
// whose answer was lost) is answered as it stands.
inline constexpr const char* kOpCreerCompte = "tresorerie.creerCompte";
// The default cash account a client machine's cash closing asks for when it
// finds no treasury account: {}, answered {"compte"}. Made only while the
// server holds no account at all; otherwise its default (or first) account
// is answered, so two machines opening the closing at once make one.
inline constexpr const char* kOpCreerCompteDefaut = "tresorerie.creerCompteDefaut";
// An account's deletion from the accounts screen: {"compteId"}, answered
// {"supprime"}. The server refuses it while the account has operations as
// stored; an account already gone (a first try whose answer was lost, or
// another machine's deletion) is answered {"supprime": false}, not refused.
inline constexpr const char* kOpSupprimerCompte = "tresorerie.supprimerCompte";
inline constexpr const char* kOpApprouverVirement = "tresorerie.approuverDemandeVirement";
// A hand-entered draft's validation, cancellation or deletion: {"operationId"};
// the deletion is answered {"supprime"}, false for an operation already gone.
inline constexpr const char* kOpValiderOperation = "tresorerie.validerOperation";
inline constexpr const char* kOpAnnulerOperation = "tresorerie.annulerOperation";
inline constexpr const char* kOpSupprimerOperation = "tresorerie.supprimerOperation";
// A hand-entered draft's edit: {"operationId", "modifications"} (the fields
// the user changed, field -> {"avant", "apres"}), answered {"operation"} as
// stored. Refused once the stored copy is no draft; a field changed on both
// sides is refused with the conflict in its detail.
inline constexpr const char* kOpModifierBrouillon = "tresorerie.modifierBrouillon";
// A cash-in or cash-out: settlement, entry, operation, balance and invoice.
inline constexpr const char* kOpEnregistrerPaiement = "tresorerie.enregistrerPaiement";
// The invoice states a payment may settle, and the refusal of any other: a
// draft has posted nothing and a cancelled invoice's entry is reversed, so
// either, once paid, would read as owed again without its entry.
inline constexpr std::array<const char*, 7> kEtatsFacturePayables = {
    "validee", "envoyee", "partiellementPayee", "payee", "nonRemboursee", "remboursee", "partiellementRemboursee"};
inline constexpr const char* kFactureNonPayable = "Cette facture n'est pas dans un état qui permet un paiement";
inline constexpr const char* kOpRapprocher = "tresorerie.rapprocher";
inline constexpr const char* kOpDissocier = "tresorerie.dissocierRapprochement";

void registerTresorerieLanOperations(LanOperationRegistry& registry);

// A client machine's call of one; a refusal comes back as
// std::runtime_error with the server's text.
Json tresorerieSurServeur(IsarDatabaseService& db, const char* operation, const Json& args);

}  // namespace tavrin::tresorerie
