#include "features/parametres/services/parametres_lan_operation.h"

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
    return spec;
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

}  // namespace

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
                if (const Json* avant = json::find(change, "avant")) (*stocke)[champ] = *avant;
        }
    }
    std::vector<RecordPatchConflit> conflits;
    const Json fusion = fusionnerRecordPatch(*stocke, patch, spec, conflits);
    if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));
    if (!premier && patch.vide()) return *stocke;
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
    for (const auto& c : conflit.conflits()) {
        // A module's field names its module ("Module Point de vente, active"): the module is what the user saw.
        std::string nom = c.libelle;
        if (const auto virgule = nom.find(", "); virgule != std::string::npos) nom = nom.substr(0, virgule);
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

void registerParametresLanOperations(LanOperationRegistry& registry) {
    // Every signed-in account reaches the settings screens; the document's
    // own rules (its sections) are checked by the merge.
    registry.add(kOpEnregistrerParametres, LanOperationRight::anySignedInAccount(),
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
