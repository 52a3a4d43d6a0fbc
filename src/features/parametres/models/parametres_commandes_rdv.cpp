/*
 * Turns the order and appointment settings, their order steps and the per-zone workflows inside
 * those steps into JSON and back. Reading goes from the outside in: the settings parse their
 * steps, each step parses its zone workflows, and each workflow parses its own steps. The parsed
 * order steps then pass through a merge with a fixed built-in list, so loaded settings hold the
 * built-in steps even when the stored list is empty. Writing follows the same nesting and does no
 * merging.
 */
#include "features/parametres/models/parametres_commandes_rdv.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace tavrin::parametres {

namespace {

// Stored icon name -> icon of the icon set.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kStepCommandeIcons{{
    {"edit_note", "edit_note"},
    {"check_circle", "check_circle_outline"},
    {"inventory_2", "inventory_2_outlined"},
    {"done_all", "done_all"},
    {"local_shipping", "local_shipping_outlined"},
    {"receipt_long", "receipt_long"},
    {"restaurant", "restaurant_outlined"},
    {"room_service", "room_service_outlined"},
    {"payment", "payment"},
    {"point_of_sale", "point_of_sale"},
    {"schedule", "schedule_outlined"},
    {"star", "star_outline"},
    {"shopping_bag", "shopping_bag_outlined"},
    {"delivery_dining", "delivery_dining"},
    {"thumb_up", "thumb_up_outlined"},
    {"verified", "verified_outlined"},
    {"hourglass", "hourglass_empty"},
    {"build", "build_outlined"},
    {"flag", "flag_outlined"},
    {"bolt", "bolt"},
    {"notifications", "notifications_outlined"},
    {"circle", "circle_outlined"},
    {"handshake", "handshake_outlined"},
    {"priority_high", "priority_high"},
    {"cancel", "cancel_outlined"},
}};

// Fills in what the built-in steps share: active, flagged built-in, no printing on change and no
// zones. Only the arguments differ from one step to the next.
StepCommande stepCommandeBuiltin(std::string id, std::string libelle, std::string couleur, std::string icone,
                                 bool peutImprimer, bool peutEncaisser, std::int64_t ordre) {
    // Designated initialisers must follow the declaration order of the struct's members, so
    // reordering those members breaks this initialiser.
    return StepCommande{
        .id = std::move(id),
        .libelle = std::move(libelle),
        .couleur = std::move(couleur),
        .icone = std::move(icone),
        .peutImprimer = peutImprimer,
        .peutEncaisser = peutEncaisser,
        .impressionAuChangement = false,
        .zonesImpressionIds = {},
        .zoneWorkflows = {},
        .ordre = ordre,
        .actif = true,
        .estBuiltin = true,
    };
}

}  // namespace

Json ZoneStepCommande::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["libelle"] = libelle;
    j["couleur"] = couleur;
    j["icone"] = icone;
    j["impressionAuChangement"] = impressionAuChangement;
    j["ordre"] = ordre;
    j["actif"] = actif;
    return j;
}

// Unlike an order step, a zone step may lack an id and then gets an empty one.
ZoneStepCommande ZoneStepCommande::fromJson(const Json& j) {
    json::requireObject(j);
    ZoneStepCommande s;
    s.id = json::stringOr(j, "id", "");
    s.libelle = json::stringOr(j, "libelle", "");
    // The fresh object's own value is passed as the fallback, so the default colour and icon are
    // set in one place, the struct.
    s.couleur = json::stringOr(j, "couleur", s.couleur);
    s.icone = json::stringOr(j, "icone", s.icone);
    s.impressionAuChangement = json::boolOr(j, "impressionAuChangement", false);
    s.ordre = json::intOr(j, "ordre", 0);
    s.actif = json::boolOr(j, "actif", true);
    return s;
}

// The test is whether a change is present, not what it holds: a present but empty list clears the
// steps, an absent one keeps them.
ZoneWorkflowConfig ZoneWorkflowConfig::copyWith(const Changes& c) const {
    ZoneWorkflowConfig z = *this;
    if (c.steps) z.steps = *c.steps;
    return z;
}

Json ZoneWorkflowConfig::toJson() const {
    Json j = Json::object();
    j["zoneId"] = zoneId;
    j["steps"] = json::listValue(steps, [](const ZoneStepCommande& s) { return s.toJson(); });
    return j;
}

ZoneWorkflowConfig ZoneWorkflowConfig::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .zoneId = json::stringOr(j, "zoneId", ""),
        .steps = json::listOf(j, "steps", &ZoneStepCommande::fromJson),
    };
}

// Only these three members can be changed this way. A present false or 0 is applied as well, since
// presence alone is tested.
StepCommande StepCommande::copyWith(const Changes& c) const {
    StepCommande s = *this;
    if (c.actif) s.actif = *c.actif;
    if (c.ordre) s.ordre = *c.ordre;
    if (c.zoneWorkflows) s.zoneWorkflows = *c.zoneWorkflows;
    return s;
}

// Built once on the first call and then shared by reference. The ids are the keys by which stored
// steps are matched, so renaming one would turn a step saved under the old id into a non-built-in
// one.
const std::vector<StepCommande>& StepCommande::builtins() {
    static const std::vector<StepCommande> list = {
        stepCommandeBuiltin("brouillon", "Brouillon", "#95A5A6", "edit_note", false, false, 0),
        stepCommandeBuiltin("confirmee", "Confirmée", "#3498DB", "check_circle", true, false, 1),
        stepCommandeBuiltin("enPreparation", "En préparation", "#FFA500", "inventory_2", true, false, 2),
        stepCommandeBuiltin("prete", "Prête", "#9C27B0", "done_all", true, true, 3),
        stepCommandeBuiltin("livree", "Livrée", "#27AE60", "local_shipping", true, true, 4),
    };
    return list;
}

bool StepCommande::isBuiltinId(std::string_view id) {
    const auto& b = builtins();
    return std::any_of(b.begin(), b.end(), [&](const StepCommande& s) { return s.id == id; });
}

// A stored step replaces the built-in of the same id as a whole, its order, label and flags
// included; nothing is mixed field by field. A stored step flagged built-in whose id is not in the
// list is dropped.
std::vector<StepCommande> StepCommande::mergeWithDefaults(const std::vector<StepCommande>& stored) {
    std::map<std::string, const StepCommande*> byId;
    // The map points into the caller's vector, which must stay unchanged until the copies below
    // are made.
    for (const auto& s : stored) byId[s.id] = &s;  // the later duplicate wins

    std::vector<StepCommande> out;
    for (const auto& builtin : builtins()) {
        auto it = byId.find(builtin.id);
        out.push_back(it != byId.end() ? *it->second : builtin);
    }
    // A step under a built-in identifier has already taken that step's place,
    // whatever its flag, so no identifier is listed twice.
    for (const auto& s : stored)
        if (!s.estBuiltin && !isBuiltinId(s.id)) out.push_back(s);
    // Stability settles ties: a custom step with order 2 lands after "enPreparation", also 2 by
    // default, because the built-ins were added first.
    std::stable_sort(out.begin(), out.end(),
                     [](const StepCommande& a, const StepCommande& b) { return a.ordre < b.ordre; });
    return out;
}

// A linear search over the table: "hourglass" gives "hourglass_empty", while an unknown or empty
// name gives the plain circle. The returned view refers to a string literal, so it stays valid
// after the call.
std::string_view StepCommande::iconDataFromName(std::string_view name) {
    for (const auto& [stored, icon] : kStepCommandeIcons)
        if (stored == name) return icon;
    return "circle_outlined";
}

Json StepCommande::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["libelle"] = libelle;
    j["couleur"] = couleur;
    j["icone"] = icone;
    j["peutImprimer"] = peutImprimer;
    j["peutEncaisser"] = peutEncaisser;
    j["impressionAuChangement"] = impressionAuChangement;
    j["zonesImpressionIds"] = json::value(zonesImpressionIds);
    j["zoneWorkflows"] = json::listValue(zoneWorkflows, [](const ZoneWorkflowConfig& z) { return z.toJson(); });
    j["ordre"] = ordre;
    j["actif"] = actif;
    j["estBuiltin"] = estBuiltin;
    return j;
}

// The id is the one required field, as the merge matches steps by it.
StepCommande StepCommande::fromJson(const Json& j) {
    json::requireObject(j);
    StepCommande s;
    s.id = json::requireString(j, "id");
    // The id must be read before this line, because it serves as the label when none is stored.
    s.libelle = json::stringOr(j, "libelle", s.id);
    s.couleur = json::stringOr(j, "couleur", s.couleur);
    s.icone = json::stringOr(j, "icone", s.icone);
    s.peutImprimer = json::boolOr(j, "peutImprimer", false);
    s.peutEncaisser = json::boolOr(j, "peutEncaisser", false);
    s.impressionAuChangement = json::boolOr(j, "impressionAuChangement", false);
    s.zonesImpressionIds = json::stringList(j, "zonesImpressionIds");
    s.zoneWorkflows = json::listOf(j, "zoneWorkflows", &ZoneWorkflowConfig::fromJson);
    s.ordre = json::intOr(j, "ordre", 0);
    s.actif = json::boolOr(j, "actif", true);
    s.estBuiltin = json::boolOr(j, "estBuiltin", false);
    return s;
}

Json ParametresCommandesRDV::toJson() const {
    Json j = Json::object();
    j["gestionCommandes"] = gestionCommandes;
    j["agendaRDV"] = agendaRDV;
    j["notificationsInternes"] = notificationsInternes;
    j["commandeObligatoireAvantFacture"] = commandeObligatoireAvantFacture;
    j["stepsCommande"] = json::listValue(stepsCommande, [](const StepCommande& s) { return s.toJson(); });
    return j;
}

// The steps are merged here, on reading, so a later toJson writes out the full merged list,
// including built-ins that were not stored before.
ParametresCommandesRDV ParametresCommandesRDV::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .gestionCommandes = json::boolOr(j, "gestionCommandes", true),
        .agendaRDV = json::boolOr(j, "agendaRDV", true),
        .notificationsInternes = json::boolOr(j, "notificationsInternes", true),
        .commandeObligatoireAvantFacture = json::boolOr(j, "commandeObligatoireAvantFacture", false),
        .stepsCommande = StepCommande::mergeWithDefaults(json::listOf(j, "stepsCommande", &StepCommande::fromJson)),
    };
}

}  // namespace tavrin::parametres
