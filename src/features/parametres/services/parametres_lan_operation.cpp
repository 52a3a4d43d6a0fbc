#include "features/parametres/services/parametres_lan_operation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/parametres/services/parametres_service.h"

namespace tavrin::parametres {

namespace {

const RecordPatchSpec& ploGenerauxSpec() {
    static const RecordPatchSpec spec{.horodatage = {},
                                      .libelles = {{"identite", "Identité"},
                                                   {"interfaceUI", "Interface"},
                                                   {"ventes", "Ventes"},
                                                   {"stocks", "Stocks"},
                                                   {"clients", "Clients"},
                                                   {"commandesRdv", "Commandes et rendez-vous"},
                                                   {"restaurant", "Restaurant"},
                                                   {"impression", "Impression"},
                                                   {"materiel", "Matériel"},
                                                   {"securite", "Sécurité"},
                                                   {"numerotation", "Numérotation"},
                                                   {"donneesExport", "Données et export"},
                                                   {"tauxChange", "Taux de change"},
                                                   {"comptabilite", "Comptabilité"},
                                                   {"pointage", "Pointage"}}};
    // Each section changes key by key: the payment modes saved on one machine
    // and the print zones on another both stay.
    static const RecordPatchSpec keyed = [] {
        RecordPatchSpec s = spec;
        for (const auto& [section, libelle] : s.libelles) s.dictionnaires.insert(section);
        return s;
    }();
    return keyed;
}

const RecordPatchSpec& ploModulesSpec() {
    static const RecordPatchSpec spec{
        .horodatage = {},
        .listes = {{"modules", {.cle = "id", .libelle = "Module", .champNom = "nom"}},
                   {"hiddenCategories", {.libelle = "Catégories masquées"}},
                   {"hiddenModuleCodes", {.libelle = "Modules masqués"}}},
        .libelles = {}};
    return spec;
}

// The print zones' article counts of a general settings document, by zone id.
std::map<std::string, Json> ploComptesZones(const Json& doc) {
    std::map<std::string, Json> out;
    const Json* ventes = json::find(doc, "ventes");
    const Json* zones = ventes && ventes->is_object() ? json::find(*ventes, "zonesImpression") : nullptr;
    if (zones && zones->is_array())
        for (const auto& z : *zones)
            if (z.is_object() && z.contains("id") && z["id"].is_string() && z.contains("nombreArticles"))
                out[z["id"].get<std::string>()] = z["nombreArticles"];
    return out;
}

// Sets every zone's count from counts (0 for a zone it lacks).
void ploPoserComptesZones(Json& doc, const std::map<std::string, Json>& counts) {
    if (!doc.is_object() || !doc.contains("ventes") || !doc["ventes"].is_object()) return;
    Json& ventes = doc["ventes"];
    if (!ventes.contains("zonesImpression") || !ventes["zonesImpression"].is_array()) return;
    for (auto& z : ventes["zonesImpression"]) {
        if (!z.is_object() || !z.contains("nombreArticles")) continue;
        const auto it = z.contains("id") && z["id"].is_string() ? counts.find(z["id"].get<std::string>())
                                                                 : counts.end();
        z["nombreArticles"] = it == counts.end() ? Json(0) : it->second;
    }
}

// "ventes.modesPaiement" -> the section and its key.
std::pair<std::string, std::string> ploSectionEtCle(const std::string& champ) {
    const auto point = champ.find('.');
    if (point == std::string::npos) return {champ, {}};
    return {champ.substr(0, point), champ.substr(point + 1)};
}

}  // namespace

Json parametresSansComptes(const std::string& document, Json doc) {
    if (document == ParametresService::kGenerauxDocument) ploPoserComptesZones(doc, {});
    return doc;
}

void parametresPoserChamp(Json& doc, const std::string& champ, const Json& valeur) {
    const auto [section, cle] = ploSectionEtCle(champ);
    if (cle.empty()) {
        doc[section] = valeur;
        return;
    }
    if (!doc.contains(section) || !doc[section].is_object()) doc[section] = Json::object();
    doc[section][cle] = valeur;
}

const Json* parametresChamp(const Json& doc, const std::string& champ) {
    const auto [section, cle] = ploSectionEtCle(champ);
    const Json* s = json::find(doc, section);
    if (!s || cle.empty()) return s;
    return s->is_object() ? json::find(*s, cle) : nullptr;
}

const RecordPatchSpec& parametresPatchSpec(const std::string& document) {
    if (document == ParametresService::kGenerauxDocument) return ploGenerauxSpec();
    if (document == ParametresService::kModulesDocument) return ploModulesSpec();
    throw RecordPatchRefused("Document de paramètres inconnu: " + document);
}

Json parametresNormaliser(const std::string& document, const Json& doc) {
    // A module's own settings come back from storage in the types its reader
    // makes of them: both sides of a comparison are read the same way.
    if (document == ParametresService::kGenerauxDocument)
        return ParametresGeneraux::fromJson(ParametresGeneraux::fromJson(doc).toJson()).toJson();
    return ParametresModules::fromJson(ParametresModules::fromJson(doc).toJson()).toJson();
}

Json appliquerParametresIci(IsarDatabaseService& db, const std::string& document, const RecordPatch& patch) {
    const RecordPatchSpec& spec = parametresPatchSpec(document);
    const bool generaux = document == ParametresService::kGenerauxDocument;
    // A document never stored reads as the defaults, as the document API
    // answers it: the save is then its first write, even unchanged.
    std::optional<Json> stocke;
    if (generaux) {
        if (const auto g = db.getParametres()) stocke = g->toJson();
    } else if (const auto m = db.getParametresModules()) {
        stocke = m->toJson();
    }
    const bool premier = !stocke;
    if (stocke) *stocke = parametresNormaliser(document, *stocke);
    if (premier) {
        // Nothing stored: no other machine saved anything, and the defaults
        // carry times of their own making. The save's own base stands for them.
        if (patch.mode == RecordPatch::Mode::creer) {
            stocke = patch.document;
        } else {
            stocke = generaux ? ParametresGeneraux::defaut().toJson() : ParametresModules::defaut().toJson();
            for (const auto& [champ, change] : patch.champs.items())
                if (const Json* avant = json::find(change, "avant")) parametresPoserChamp(*stocke, champ, *avant);
        }
    }
    // The print zones' counts are their operation's: no save carries them,
    // and the merge keeps them as stored.
    const auto comptes = generaux ? ploComptesZones(*stocke) : std::map<std::string, Json>{};
    std::vector<RecordPatchConflit> conflits;
    Json fusion = fusionnerRecordPatch(parametresSansComptes(document, *stocke), patch, spec, conflits);
    if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));
    if (!premier && patch.vide()) return *stocke;
    if (generaux && !premier) ploPoserComptesZones(fusion, comptes);
    if (generaux) {
        const auto g = ParametresGeneraux::fromJson(fusion);
        db.saveParametres(g);
        return g.toJson();
    }
    const auto m = ParametresModules::fromJson(fusion);
    db.saveParametresModules(m);
    return m.toJson();
}

std::string parametresConflitMessage(const RecordPatchConflict& conflit) {
    std::vector<std::string> sections;
    std::set<std::string> vues;
    const auto& libellesSections = ploGenerauxSpec().libelles;
    for (const auto& c : conflit.conflits()) {
        // A module's field names its module ("Module Point de vente, active"): the module is what the user saw.
        std::string nom = c.libelle;
        if (const auto virgule = nom.find(", "); virgule != std::string::npos) nom = nom.substr(0, virgule);
        // A section's key ("ventes.modesPaiement"): the section is what the user saw.
        if (const auto it = libellesSections.find(ploSectionEtCle(c.chemin).first); it != libellesSections.end())
            nom = it->second;
        if (vues.insert(nom).second) sections.push_back(nom);
    }
    std::string liste;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) liste += i + 1 == sections.size() ? " et " : ", ";
        liste += "« " + sections[i] + " »";
    }
    const bool plusieurs = sections.size() > 1;
    return std::string(plusieurs ? "Les sections " : "La section ") + liste +
           (plusieurs ? " ont été modifiées" : " a été modifiée") +
           " entre-temps sur un autre poste : rien n'a été enregistré, les paramètres affichés ont été rechargés.";
}

Json appliquerComptageZonesIci(IsarDatabaseService& db, const std::map<std::string, int>& ecarts) {
    ParametresGeneraux g = db.getParametres().value_or(ParametresGeneraux::defaut());
    bool change = false;
    for (auto& z : g.ventes.zonesImpression) {
        const auto it = ecarts.find(z.id);
        if (it == ecarts.end() || it->second == 0) continue;
        // A count never goes below zero (an article taken off a zone counted before the counts were kept).
        const auto suivant = std::max<std::int64_t>(0, static_cast<std::int64_t>(z.nombreArticles) + it->second);
        if (suivant == static_cast<std::int64_t>(z.nombreArticles)) continue;
        z.nombreArticles = static_cast<decltype(z.nombreArticles)>(suivant);
        change = true;
    }
    if (change) db.saveParametres(g);
    return g.toJson();
}

void registerParametresLanOperations(LanOperationRegistry& registry) {
    // Moved by the article saves, with the right they need.
    registry.add(kOpCompterZones, LanOperationRight::feature("catalogue", "gerer_articles"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     const Json* e = json::find(args, "ecarts");
                     if (!e || !e->is_object()) throw LanOperationRefused("Comptage des zones illisible");
                     std::map<std::string, int> ecarts;
                     for (const auto& [zone, n] : e->items())
                         if (n.is_number_integer()) ecarts[zone] = n.get<int>();
                     return Json{{"parametres", appliquerComptageZonesIci(db, ecarts)}};
                 });
    // The settings are the settings module's: an account without access to
    // it changes none of them, from whichever screen; the document's own
    // rules (its sections) are checked by the merge.
    registry.add(kOpEnregistrerParametres, LanOperationRight::module(kModuleParametres),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     const std::string document = json::requireString(args, "document");
                     const Json* p = json::find(args, "patch");
                     if (!p || !p->is_object()) throw LanOperationRefused("Modification des paramètres illisible");
                     try {
                         return Json{{"parametres", appliquerParametresIci(db, document, RecordPatch::fromJson(*p))}};
                     } catch (const RecordPatchConflict& e) {
                         throw LanOperationRefused(parametresConflitMessage(e), e.toJson());
                     } catch (const RecordPatchRefused& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
}

}  // namespace tavrin::parametres
