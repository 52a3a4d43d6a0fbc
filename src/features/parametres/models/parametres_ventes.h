#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/type_paiement.h"
#include "platform/json.h"

namespace tavrin::parametres {

// A payment mode offered at the counter.
struct ModePaiementConfig {
    std::string id{};
    std::string nom{};
    ventes::TypePaiement type = ventes::TypePaiement::especes;
    bool actif = true;

    struct Changes {
        std::optional<bool> actif{};
    };
    ModePaiementConfig copyWith(const Changes& c) const;

    // A new list of the five built-in modes, all active: especes, cb, cheque,
    // avoir, virement.
    static std::vector<ModePaiementConfig> defaults();

    Json toJson() const;
    // "id" and "nom" are required; a "type" that is no TypePaiement value
    // name (or no text at all) reads as especes.
    static ModePaiementConfig fromJson(const Json& j);
    bool operator==(const ModePaiementConfig&) const = default;
};

// An order type (on the spot, take-away...). Six are built in and always
// present after reading; the user may add custom ones.
struct TypeCommandeConfig {
    std::string id{};
    std::string libelle{};
    std::optional<std::string> icone{};
    bool actif = true;
    bool estPersonnalise = false;  // added by the user

    struct Changes {
        std::optional<bool> actif{};
    };
    TypeCommandeConfig copyWith(const Changes& c) const;

    // True exactly for the six built-in identifiers, whatever estPersonnalise says.
    bool estBuiltin() const;
    // The six built-in types with their default switches ("surPlace" and
    // "aEmporter" active, the others not).
    static const std::vector<TypeCommandeConfig>& builtins();
    // Built-in types first, in their fixed order, each as stored (the later
    // of two stored duplicates wins) or switched off when not stored; then
    // every stored custom type in stored order, duplicates included.
    static std::vector<TypeCommandeConfig> mergeWithDefaults(const std::vector<TypeCommandeConfig>& stored);

    Json toJson() const;
    static TypeCommandeConfig fromJson(const Json& j);
    bool operator==(const TypeCommandeConfig&) const = default;
};

// A print zone by which preparation tickets can be split.
struct ZoneImpression {
    std::string id{};
    std::string nom{};
    // Kept up to date in place by the article editor, never below 0.
    std::int64_t nombreArticles = 0;

    Json toJson() const;
    // A missing "id" takes the machine's current time in milliseconds since
    // the epoch, as decimal text (so it changes until the document is saved).
    static ZoneImpression fromJson(const Json& j);
    bool operator==(const ZoneImpression&) const = default;
};

struct ParametresVentes {
    bool renduMonnaie = true;
    bool gestionAvoirs = true;
    std::int64_t validiteAvoirs = 365;  // days
    double tauxTVA = 19.25;             // percent
    std::vector<ModePaiementConfig> modesPaiement = ModePaiementConfig::defaults();
    double fondCaisse = 50000.0;
    double fraisPort = 0.0;
    std::string heureLimiteClitureCloture = "23:59";  // "HH:MM"
    std::vector<ZoneImpression> zonesImpression{};
    bool griserArticlesRupture = false;
    bool clientObligatoire = false;
    bool autoriserVentesCredit = false;
    bool autoriserAcomptes = false;
    std::vector<TypeCommandeConfig> typesCommande = TypeCommandeConfig::builtins();
    std::string nomCommandes = "Commandes";
    bool venteMultiEntrepot = false;
    bool commandeMultiEntrepot = false;

    static ParametresVentes defaut() { return {}; }
    Json toJson() const;
    // A missing "modesPaiement" gives the built-in modes (an empty array stays
    // empty); the stored order types are merged with the built-in ones, so a
    // document without "typesCommande" reads with the six built-ins all off.
    static ParametresVentes fromJson(const Json& j);
    bool operator==(const ParametresVentes&) const = default;
};

}  // namespace tavrin::parametres
