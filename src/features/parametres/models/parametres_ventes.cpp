/*
 * Turns the sales settings and their nested lists into JSON and back. Reading starts in
 * ParametresVentes::fromJson, which gives absent scalars a fallback and passes each list element
 * to that element type's own fromJson; one element that cannot be read fails the whole document.
 * Order types then go through mergeWithDefaults, which leans on builtins() for both order and
 * membership. Each toJson writes the same keys its reader looks up, so a key has to change on both
 * sides at once.
 */
#include "features/parametres/models/parametres_ventes.h"

#include <algorithm>
#include <map>

#include "platform/date_time.h"

namespace tavrin::parametres {

using ventes::TypePaiement;

// Copies the record, then overwrites only what the change set holds: {.actif = false} switches the
// mode off, while an empty change set returns an equal copy.
ModePaiementConfig ModePaiementConfig::copyWith(const Changes& c) const {
    ModePaiementConfig m = *this;
    if (c.actif) m.actif = *c.actif;
    return m;
}

std::vector<ModePaiementConfig> ModePaiementConfig::defaults() {
    return {
        {.id = "especes", .nom = "Espèces", .type = TypePaiement::especes, .actif = true},
        {.id = "cb", .nom = "Carte bancaire", .type = TypePaiement::cb, .actif = true},
        {.id = "cheque", .nom = "Chèque", .type = TypePaiement::cheque, .actif = true},
        {.id = "avoir", .nom = "Avoir", .type = TypePaiement::avoir, .actif = true},
        {.id = "virement", .nom = "Virement", .type = TypePaiement::virement, .actif = true},
    };
}

Json ModePaiementConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["type"] = json::value(type);
    j["actif"] = actif;
    return j;
}

// The type name is matched by exact case, so "cheque" reads as cheque while "Cheque" quietly
// becomes especes. A missing id or nom throws instead.
ModePaiementConfig ModePaiementConfig::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .id = json::requireString(j, "id"),
        .nom = json::requireString(j, "nom"),
        .type = json::enumOr(j, "type", TypePaiement::especes),
        .actif = json::boolOr(j, "actif", true),
    };
}

TypeCommandeConfig TypeCommandeConfig::copyWith(const Changes& c) const {
    TypeCommandeConfig t = *this;
    if (c.actif) t.actif = *c.actif;
    return t;
}

// Built once, on the first call, and shared by reference from then on. The order here is the order
// in which mergeWithDefaults lists the built-in types.
const std::vector<TypeCommandeConfig>& TypeCommandeConfig::builtins() {
    static const std::vector<TypeCommandeConfig> list = {
        {.id = "surPlace", .libelle = "Sur place", .icone = "table_restaurant", .actif = true},
        {.id = "aEmporter", .libelle = "À emporter", .icone = "shopping_bag", .actif = true},
        {.id = "livraison", .libelle = "À la livraison", .icone = "local_shipping", .actif = false},
        {.id = "drive", .libelle = "Drive", .icone = "directions_car", .actif = false},
        {.id = "clickCollect", .libelle = "Click & Collect", .icone = "storefront", .actif = false},
        {.id = "roomService", .libelle = "Room service", .icone = "room_service", .actif = false},
    };
    return list;
}

// Compares the id alone, by exact case: "drive" is built in, "Drive" is not. mergeWithDefaults
// relies on this to keep stored built-ins out of its custom pass.
bool TypeCommandeConfig::estBuiltin() const {
    const auto& b = builtins();
    return std::any_of(b.begin(), b.end(), [&](const TypeCommandeConfig& t) { return t.id == id; });
}

// Works in two passes, built-ins and then customs. Stored perso, drive, drive gives seven entries:
// the six built-ins, with the second drive at index 3, then perso at index 6.
std::vector<TypeCommandeConfig> TypeCommandeConfig::mergeWithDefaults(const std::vector<TypeCommandeConfig>& stored) {
    // The pointers lead into stored, which stays unchanged and outlives this local map.
    std::map<std::string, const TypeCommandeConfig*> byId;
    for (const auto& t : stored) byId[t.id] = &t;  // the later duplicate wins

    std::vector<TypeCommandeConfig> out;
    for (const auto& builtin : builtins()) {
        auto it = byId.find(builtin.id);
        if (it != byId.end()) {
            // The stored record is taken whole, with its own label and icon; nothing is filled in
            // from the built-in entry.
            out.push_back(*it->second);
        } else {
            // A built-in type that the document lacks is offered switched off.
            out.push_back(builtin.copyWith({.actif = false}));
        }
    }
    // Walks stored rather than byId, because the map is sorted by id and holds one entry per id,
    // which would lose both the order and the duplicates.
    for (const auto& t : stored)
        if (!t.estBuiltin()) out.push_back(t);
    return out;
}

Json TypeCommandeConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["libelle"] = libelle;
    j["icone"] = json::value(icone);
    j["actif"] = actif;
    j["estPersonnalise"] = estPersonnalise;
    return j;
}

// A stored entry without "actif" reads as on, whereas a built-in type absent from the list is
// merged in as off. So {"id": "drive", "libelle": "X"} enables drive, and leaving drive out
// disables it.
TypeCommandeConfig TypeCommandeConfig::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .id = json::requireString(j, "id"),
        .libelle = json::requireString(j, "libelle"),
        .icone = json::optString(j, "icone"),
        .actif = json::boolOr(j, "actif", true),
        .estPersonnalise = json::boolOr(j, "estPersonnalise", false),
    };
}

Json ZoneImpression::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["nombreArticles"] = nombreArticles;
    return j;
}

// No key is required here, unlike in the other list elements: {"nom": "Bar"} is a complete zone
// with 0 articles.
ZoneImpression ZoneImpression::fromJson(const Json& j) {
    json::requireObject(j);
    ZoneImpression z;
    auto id = json::optString(j, "id");
    z.id = id ? *id : std::to_string(DateTime::now().millisecondsSinceEpoch());
    z.nom = json::stringOr(j, "nom", "");
    z.nombreArticles = json::intOr(j, "nombreArticles", 0);
    return z;
}

Json ParametresVentes::toJson() const {
    Json j = Json::object();
    j["renduMonnaie"] = renduMonnaie;
    j["gestionAvoirs"] = gestionAvoirs;
    j["validiteAvoirs"] = validiteAvoirs;
    j["tauxTVA"] = json::value(tauxTVA);
    j["modesPaiement"] = json::listValue(modesPaiement, [](const ModePaiementConfig& m) { return m.toJson(); });
    // json::value keeps the amount a JSON real, so 20000 is written as 20000.0.
    j["fondCaisse"] = json::value(fondCaisse);
    j["fraisPort"] = json::value(fraisPort);
    // This spelling is part of the stored format. If only one side changed it, a saved time would
    // read back as "23:59".
    j["heureLimiteClitureCloture"] = heureLimiteClitureCloture;
    j["zonesImpression"] = json::listValue(zonesImpression, [](const ZoneImpression& z) { return z.toJson(); });
    j["griserArticlesRupture"] = griserArticlesRupture;
    j["clientObligatoire"] = clientObligatoire;
    j["autoriserVentesCredit"] = autoriserVentesCredit;
    j["autoriserAcomptes"] = autoriserAcomptes;
    j["typesCommande"] = json::listValue(typesCommande, [](const TypeCommandeConfig& t) { return t.toJson(); });
    j["nomCommandes"] = nomCommandes;
    j["venteMultiEntrepot"] = venteMultiEntrepot;
    j["commandeMultiEntrepot"] = commandeMultiEntrepot;
    return j;
}

ParametresVentes ParametresVentes::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresVentes r;
    r.renduMonnaie = json::boolOr(j, "renduMonnaie", true);
    r.gestionAvoirs = json::boolOr(j, "gestionAvoirs", true);
    // intOr wants a JSON integer, so 365.0 throws; doubleOr is more lenient and accepts 20000 for
    // fondCaisse.
    r.validiteAvoirs = json::intOr(j, "validiteAvoirs", 365);
    r.tauxTVA = json::doubleOr(j, "tauxTVA", 19.25);
    // listOf turns a missing key into an empty list, which would leave no payment modes at all,
    // hence the separate test for absence.
    r.modesPaiement = json::find(j, "modesPaiement") == nullptr
                          ? ModePaiementConfig::defaults()
                          : json::listOf(j, "modesPaiement", &ModePaiementConfig::fromJson);
    r.fondCaisse = json::doubleOr(j, "fondCaisse", 50000.0);
    r.fraisPort = json::doubleOr(j, "fraisPort", 0.0);
    r.heureLimiteClitureCloture = json::stringOr(j, "heureLimiteClitureCloture", "23:59");
    r.zonesImpression = json::listOf(j, "zonesImpression", &ZoneImpression::fromJson);
    r.griserArticlesRupture = json::boolOr(j, "griserArticlesRupture", false);
    r.clientObligatoire = json::boolOr(j, "clientObligatoire", false);
    r.autoriserVentesCredit = json::boolOr(j, "autoriserVentesCredit", false);
    r.autoriserAcomptes = json::boolOr(j, "autoriserAcomptes", false);
    // Because of the merge, reading {} differs from defaut(): there surPlace and aEmporter are on,
    // here all six types are off.
    r.typesCommande = TypeCommandeConfig::mergeWithDefaults(
        json::listOf(j, "typesCommande", &TypeCommandeConfig::fromJson));
    r.nomCommandes = json::stringOr(j, "nomCommandes", "Commandes");
    r.venteMultiEntrepot = json::boolOr(j, "venteMultiEntrepot", false);
    r.commandeMultiEntrepot = json::boolOr(j, "commandeMultiEntrepot", false);
    return r;
}

}  // namespace tavrin::parametres
