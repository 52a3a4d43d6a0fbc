#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/fournisseurs/models/canal_communication.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::fournisseurs {

// Payment term granted by a supplier. The supplier's own enumeration, not
// the invoicing module's payment-term records.
enum class ConditionPaiement { comptant, quinzeJours, trenteJours, quarantecinqJours, soixanteJours, quatrevingtdixJours };

constexpr auto enumTable(ConditionPaiement) {
    return EnumTable<ConditionPaiement, 6>{
        "ConditionPaiement",
        {"comptant", "quinzeJours", "trenteJours", "quarantecinqJours", "soixanteJours", "quatrevingtdixJours"}};
}

constexpr std::string_view conditionPaiementLabel(ConditionPaiement c) {
    switch (c) {
    case ConditionPaiement::comptant: return "Comptant";
    case ConditionPaiement::quinzeJours: return "15 jours";
    case ConditionPaiement::trenteJours: return "30 jours";
    case ConditionPaiement::quarantecinqJours: return "45 jours";
    case ConditionPaiement::soixanteJours: return "60 jours";
    case ConditionPaiement::quatrevingtdixJours: return "90 jours";
    }
    return "";
}

// Exact, case-sensitive; any other text gives comptant.
ConditionPaiement conditionPaiementFromString(std::string_view s);

// One supplier of the business.
struct Fournisseur {
    std::string id;  // "frn_<milliseconds>"
    std::string code;
    std::string nom;  // company name
    std::optional<std::string> contact;
    std::optional<std::string> telephone1;
    std::optional<std::string> telephone2;
    std::optional<std::string> email;
    std::optional<std::string> siteWeb;
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> pays;
    std::optional<std::string> codePostal;
    std::string categorieId = "autre";
    ConditionPaiement conditionPaiement = ConditionPaiement::comptant;
    std::int64_t delaiLivraisonJours = 0;
    double remiseDefaut = 0.0;  // percent
    std::optional<std::string> numeroCompte;
    std::optional<std::string> banque;
    std::optional<std::string> rib;
    std::optional<std::string> numeroFiscal;
    std::optional<std::string> registreCommerce;
    std::optional<std::string> notes;
    std::optional<std::string> logo;  // image reference, category "fournisseurs"
    bool actif = true;
    std::vector<CanalCommunication> canauxCommunicationAcceptes;  // in the order held, repeats kept
    double totalAchats = 0.0;
    std::int64_t nombreCommandes = 0;
    std::optional<DateTime> derniereCommande;
    DateTime createdAt;
    DateTime updatedAt;
    std::string createdBy = "system";
    std::optional<std::string> createdByName;

    // Only actif and updatedAt change.
    Fournisseur copyWith(bool actif, const DateTime& updatedAt) const;

    // 32 keys; the older channel flags and "categorie" are never written.
    Json toJson() const;
    // Reads older documents too: the channel list from the four older flags,
    // the category from "categorie".
    static Fournisseur fromJson(const Json& j);

    // Up to two upper-case letters for the avatar: the first letters of the
    // first two words, or the first two letters of a single word. Empty
    // pieces between spaces are skipped ("A  B" gives "AB", " Acme" "AC").
    std::string initiales() const;
    bool accepteCanal(CanalCommunication c) const;
    // A supplier has a single name.
    std::optional<std::string> prenom() const { return std::nullopt; }

    // A JSON list of channel names, element by element: an element that
    // names no channel (another word or case, a number) gives whatsapp.
    static std::vector<CanalCommunication> canauxFromJson(const Json& list);
};

}  // namespace tavrin::fournisseurs
