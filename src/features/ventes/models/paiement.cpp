/*
 * Reads and writes a payment as JSON, names it for display, and recognises by its mode name the
 * share a payer organisation covers. That recognition rests on the name alone; the payment's type
 * plays no part.
 */
#include "features/ventes/models/paiement.h"

#include <cctype>

namespace tavrin::ventes {

bool estNomModeTiersPayant(std::string_view nomMode) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!nomMode.empty() && blank(nomMode.front())) nomMode.remove_prefix(1);
    while (!nomMode.empty() && blank(nomMode.back())) nomMode.remove_suffix(1);
    constexpr std::string_view kTiers = "tiers payant";
    if (nomMode.size() != kTiers.size()) return false;
    // Lengths are equal here, so indexing is in range. The cast to unsigned char is needed because
    // tolower is undefined for negative char values, which accented UTF-8 bytes can be.
    for (std::size_t i = 0; i < kTiers.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(nomMode[i])) != kTiers[i]) return false;
    return true;
}

// A payment without a mode name is not one; testing the optional first keeps the dereference
// valid.
bool Paiement::estTiersPayant() const { return nomMode && estNomModeTiersPayant(*nomMode); }

std::string Paiement::displayNom() const {
    if (nomMode) return *nomMode;
    return std::string(typePaiementLabel(type));
}

Json Paiement::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["type"] = json::value(type);
    j["nomMode"] = json::value(nomMode);
    j["montant"] = json::value(montant);
    j["reference"] = json::value(reference);
    j["date"] = json::value(date);
    // The last two keys are left out when unset, whereas nomMode and reference are written in
    // every case.
    if (montantRemis) j["montantRemis"] = json::value(*montantRemis);
    if (sessionCaisseId) j["sessionCaisseId"] = json::value(*sessionCaisseId);
    return j;
}

Paiement Paiement::fromJson(const Json& j) {
    json::requireObject(j);
    return Paiement{
        .id = json::requireString(j, "id"),
        .type = json::enumOr(j, "type", TypePaiement::especes),
        .nomMode = json::optString(j, "nomMode"),
        .montant = json::requireDouble(j, "montant"),
        .reference = json::optString(j, "reference"),
        .date = json::requireDate(j, "date"),
        .montantRemis = json::optDouble(j, "montantRemis"),
        .sessionCaisseId = json::optString(j, "sessionCaisseId"),
    };
}

}  // namespace tavrin::ventes
