#pragma once

// The accounting reports a client machine asks the server machine for: the
// server computes each one from its own summaries, so one request brings the
// finished report instead of the accounts and a year of entries.
#include "features/comptabilite/services/rapport_service.h"
#include "platform/json.h"

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::comptabilite {

// Arguments: "debut", "fin" (microseconds since the epoch), "classe" (the
// class's index, optional); answer {"lignes": [...]}.
inline constexpr const char* kReadRapportBalance = "comptabilite.rapportBalance";
// Arguments: "debut", "fin"; answer the income statement.
inline constexpr const char* kReadRapportCompteResultat = "comptabilite.rapportCompteResultat";
// Arguments: "date"; answer the balance sheet.
inline constexpr const char* kReadRapportBilan = "comptabilite.rapportBilan";
// Arguments: "compteId", "debut", "fin", and "premier", "nombre" for a page
// (without them, the whole ledger); answer the page.
inline constexpr const char* kReadRapportGrandLivre = "comptabilite.rapportGrandLivre";

// The reports as they travel. Instants go as microseconds with their zone
// flag, amounts as JSON doubles (exact round trip), so a client machine
// shows to the unit what the server machine computed.
Json rapportBalanceToJson(const std::vector<SoldeCompte>& lignes);
std::vector<SoldeCompte> rapportBalanceFromJson(const Json& j);
Json rapportCompteResultatToJson(const CompteResultatData& r);
CompteResultatData rapportCompteResultatFromJson(const Json& j);
Json rapportBilanToJson(const BilanData& b);
BilanData rapportBilanFromJson(const Json& j);
Json rapportGrandLivreToJson(const PageGrandLivre& p);
PageGrandLivre rapportGrandLivreFromJson(const Json& j);

Json rapportInstantToJson(const DateTime& d);
DateTime rapportInstantFromJson(const Json& j);

// The four reads, on the server machine, for an account with the
// accounting module's right (a machine's credential has every right).
void registerRapportLanReads(LanOperationRegistry& registry);

}  // namespace tavrin::comptabilite
