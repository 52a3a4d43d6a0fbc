#include "features/parametres/services/parametres_lan_operation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/embedded_couch_server_native_auth.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"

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

// Each module's own settings ("parametresSpecifiques") come apart as
// "specifiques.<module id>", patched key by key: a screen's choice kept
// there (the clients list's view) and the module's section saved on
// another machine both stay.
constexpr const char* kPloSpecifiques = "specifiques";

const RecordPatchSpec& ploModulesSpec() {
    static const RecordPatchSpec spec = [] {
        RecordPatchSpec s{.horodatage = {},
                          .listes = {{"modules", {.cle = "id", .libelle = "Module", .champNom = "nom"}},
                                     {"hiddenCategories", {.libelle = "Catégories masquées"}},
                                     {"hiddenModuleCodes", {.libelle = "Modules masqués"}}},
                          .dictionnaires = {kPloSpecifiques},
                          .libelles = {}};
        for (const auto& m : ParametresModules::defaut().modules) s.sousDictionnaires[kPloSpecifiques].insert(m.id);
        return s;
    }();
    return spec;
}

// A module listed twice under one id (the defaults hold "depenses" twice)
// is its "#2" entry in the patch's form, so that each entry is compared
// with itself, never with its namesake.
constexpr char kPloRang = '#';

Json ploModulesEclates(Json doc) {
    Json specifiques = Json::object();
    std::map<std::string, int> vus;
    if (doc.is_object() && doc.contains("modules") && doc["modules"].is_array())
        for (auto& m : doc["modules"]) {
            if (!m.is_object() || !m.contains("id") || !m["id"].is_string()) continue;
            std::string id = m["id"].get<std::string>();
            if (const int rang = ++vus[id]; rang > 1) {
                id += kPloRang + std::to_string(rang);
                m["id"] = id;
            }
            const auto it = m.find("parametresSpecifiques");
            specifiques[id] = it != m.end() && it->is_object() ? *it : Json::object();
            if (it != m.end()) m.erase(it);
        }
    if (doc.is_object()) doc[kPloSpecifiques] = std::move(specifiques);
    return doc;
}

Json ploModulesRassembles(Json doc) {
    if (!doc.is_object()) return doc;
    const Json specifiques = doc.contains(kPloSpecifiques) && doc[kPloSpecifiques].is_object()
                                 ? doc[kPloSpecifiques]
                                 : Json::object();
    doc.erase(kPloSpecifiques);
    if (doc.contains("modules") && doc["modules"].is_array())
        for (auto& m : doc["modules"]) {
            if (!m.is_object()) continue;
            const std::string id = m.contains("id") && m["id"].is_string() ? m["id"].get<std::string>() : "";
            if (!m.contains("parametresSpecifiques") || !m["parametresSpecifiques"].is_object())
                m["parametresSpecifiques"] = specifiques.contains(id) && specifiques[id].is_object() ? specifiques[id]
                                                                                                     : Json::object();
            if (const auto rang = id.find(kPloRang); rang != std::string::npos) m["id"] = id.substr(0, rang);
        }
    return doc;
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

std::vector<std::string> ploChemin(const std::string& champ) {
    std::vector<std::string> out;
    std::size_t debut = 0;
    for (;;) {
        const auto point = champ.find('.', debut);
        out.push_back(champ.substr(debut, point == std::string::npos ? std::string::npos : point - debut));
        if (point == std::string::npos) return out;
        debut = point + 1;
    }
}

}  // namespace

Json parametresPourPatch(const std::string& document, Json doc) {
    if (document == ParametresService::kGenerauxDocument) {
        ploPoserComptesZones(doc, {});
        return doc;
    }
    return ploModulesEclates(std::move(doc));
}

Json parametresDepuisPatch(const std::string& document, Json fusion, const Json& stocke) {
    if (document == ParametresService::kGenerauxDocument) {
        ploPoserComptesZones(fusion, ploComptesZones(stocke));
        return fusion;
    }
    return ploModulesRassembles(std::move(fusion));
}

void parametresPoserChamp(Json& doc, const std::string& champ, const Json& valeur) {
    Json* cible = &doc;
    const auto chemin = ploChemin(champ);
    for (std::size_t i = 0; i + 1 < chemin.size(); ++i) {
        if (!cible->contains(chemin[i]) || !(*cible)[chemin[i]].is_object()) (*cible)[chemin[i]] = Json::object();
        cible = &(*cible)[chemin[i]];
    }
    (*cible)[chemin.back()] = valeur;
}

const Json* parametresChamp(const Json& doc, const std::string& champ) {
    const Json* cible = &doc;
    for (const auto& partie : ploChemin(champ)) {
        if (!cible->is_object()) return nullptr;
        cible = json::find(*cible, partie);
        if (!cible) return nullptr;
    }
    return cible;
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

Json appliquerParametresIci(IsarDatabaseService& db, const std::string& document, const RecordPatch& patch,
                            const ParametresAuteur& auteur) {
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
    // The patch's own form of the document: the print zones' counts are
    // their operation's (no save carries them, the merge keeps them as
    // stored), the modules' own settings come apart key by key.
    Json base;
    if (premier) {
        // Nothing stored: no other machine saved anything, and the defaults
        // carry times of their own making. The save's own base stands for them.
        if (patch.mode == RecordPatch::Mode::creer) {
            stocke = patch.document;
            base = parametresPourPatch(document, *stocke);
        } else {
            stocke = generaux ? ParametresGeneraux::defaut().toJson() : ParametresModules::defaut().toJson();
            base = parametresPourPatch(document, *stocke);
            for (const auto& [champ, change] : patch.champs.items())
                if (const Json* avant = json::find(change, "avant")) parametresPoserChamp(base, champ, *avant);
        }
    } else {
        base = parametresPourPatch(document, *stocke);
    }
    std::vector<RecordPatchConflit> conflits;
    Json fusion = fusionnerRecordPatch(base, patch, spec, conflits);
    if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));
    if (!premier && patch.vide()) return *stocke;
    fusion = parametresDepuisPatch(document, std::move(fusion), *stocke);
    if (generaux) {
        const auto g = ParametresGeneraux::fromJson(fusion);
        db.saveParametres(g);
        return g.toJson();
    }
    const auto m = ParametresModules::fromJson(fusion);
    // Prices kept per warehouse switched on or off revalue the goods held:
    // the books move with the setting, in its write.
    stocks::ecrireAuPrixParEntrepot(db, [&] { db.saveParametresModules(m); });
    journaliserModulesPourTous(db, premier ? ParametresModules::defaut() : ParametresModules::fromJson(*stocke), m,
                               auteur);
    return m.toJson();
}

void journaliserModulesPourTous(IsarDatabaseService& db, const ParametresModules& avant,
                                const ParametresModules& apres, const ParametresAuteur& auteur) {
    // A module switched on or off, or removed from the list, changes every
    // user's application: the audit journal keeps who did it.
    AuditService journal(AuditService::Options{.database = &db});
    const auto ecrire = [&](const char* action, const ParametreModule& m, bool avantValeur, bool apresValeur) {
        const std::string texte = std::string(action) == "module_supprime" ? "Suppression du module " + m.nom
                                  : std::string(action) == "module_active"
                                      ? "Activation du module " + m.nom + " pour tous les utilisateurs"
                                      : "Désactivation du module " + m.nom + " pour tous les utilisateurs";
        journal.logBy({.actionKey = action,
                       .after = Json{{"module", m.nom}, {"valeur", apresValeur}},
                       .collection = "parametres_modules",
                       .module = "parametres",
                       // The module's code, prefixed: a bare code reads as a generic label.
                       .recordId = "module_" + m.id,
                       .before = Json{{"module", m.nom}, {"valeur", avantValeur}},
                       .actionLabel = texte},
                      auteur.id, auteur.nom);
    };
    for (const auto& m : apres.modules) {
        const auto it = std::find_if(avant.modules.begin(), avant.modules.end(),
                                     [&](const ParametreModule& x) { return x.id == m.id; });
        const bool etait = it != avant.modules.end() && it->active;
        if (etait != m.active) ecrire(m.active ? "module_active" : "module_desactive", m, etait, m.active);
        const bool masque = apres.isModuleCodeHidden(m.id);
        if (masque != avant.isModuleCodeHidden(m.id)) ecrire("module_supprime", m, !masque, !masque);
    }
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
        const auto [section, cle] = ploSectionEtCle(c.chemin);
        if (const auto it = libellesSections.find(section); it != libellesSections.end()) nom = it->second;
        // A module's own setting ("specifiques.clients.affichage"): its module.
        if (section == kPloSpecifiques) {
            const std::string id = ploSectionEtCle(cle).first;
            nom = "Module " + id;
            for (const auto& m : ParametresModules::defaut().modules)
                if (m.id == id) {
                    nom = "Module " + m.nom;
                    break;
                }
        }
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

namespace {

// The user a save is checked for: the till's signed-in user a client
// machine names, else the account asking (the server machine's own
// credential, and a machine naming nobody, hold every right).
std::optional<users::User> ploAuteur(IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
    if (caller.machine && caller.account != LanCredentialCheck::kLocalUser) {
        const std::string id = json::stringOr(args, "userId", "");
        if (!id.empty()) {
            for (const auto& u : db.getUsers())
                if (u.id == id) return users::acteurDeLOperation(db, LanOperationCaller{.account = u.username});
            return std::nullopt;
        }
    }
    return users::acteurDeLOperation(db, caller);
}

}  // namespace

namespace {

// A list's view choice kept in its module's own settings, by those who work
// in that module; the module's other settings are the shop's.
bool ploChoixDeVue(const std::string& module, const std::string& cle) {
    static const std::map<std::string, std::set<std::string>> vues{{"clients", {"affichage", "champsAffichage"}}};
    const auto it = vues.find(module);
    return it != vues.end() && it->second.contains(cle);
}

}  // namespace

bool parametresPatchPermis(const std::optional<users::User>& qui, const std::string& document,
                           const RecordPatch& patch) {
    if (!qui) return false;
    if (users::UserService::isEffectiveAdmin(*qui)) return true;
    if (patch.mode != RecordPatch::Mode::modifier) return false;
    const bool generaux = document == ParametresService::kGenerauxDocument;
    for (const auto& [champ, change] : patch.champs.items()) {
        const auto [section, cle] = ploSectionEtCle(champ);
        // Every key of the general settings (the home's layout and theme, the
        // decimals, the margins, the lock...) applies to every user and machine.
        if (generaux) {
            // The treasury's payment modes screen, by those who work in the treasury.
            if (section == "ventes" && ploSectionEtCle(cle).first == "modesPaiement" &&
                qui->hasAccessToModule("tresorerie"))
                continue;
            return false;
        }
        // A list's view choice; the messaging module's sounds and retention
        // are the shop's, like every other module setting.
        if (section == kPloSpecifiques) {
            auto [module, reglage] = ploSectionEtCle(cle);
            if (const auto rang = module.find(kPloRang); rang != std::string::npos) module.resize(rang);
            if (ploChoixDeVue(module, reglage) && qui->hasAccessToModule(module)) continue;
        }
        return false;
    }
    // The module list (a module switched on or off, removed or hidden) acts
    // for every user: an administrator's, the messaging module's included.
    return patch.listes.empty();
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
    // Who may change what is decided per key of the patch, for the account
    // asking or the till's signed-in user (parametresPatchPermis).
    registry.add(kOpEnregistrerParametres, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const std::string document = json::requireString(args, "document");
                     const Json* p = json::find(args, "patch");
                     if (!p || !p->is_object()) throw LanOperationRefused("Modification des paramètres illisible");
                     try {
                         const RecordPatch patch = RecordPatch::fromJson(*p);
                         (void)parametresPatchSpec(document);
                         const auto qui = ploAuteur(db, caller, args);
                         if (!parametresPatchPermis(qui, document, patch))
                             throw LanOperationForbidden(kParametresNonPermis);
                         const ParametresAuteur auteur{.id = qui ? qui->id : caller.account,
                                                       .nom = qui ? qui->fullName() : caller.account};
                         return Json{{"parametres", appliquerParametresIci(db, document, patch, auteur)}};
                     } catch (const RecordPatchConflict& e) {
                         throw LanOperationRefused(parametresConflitMessage(e), e.toJson());
                     } catch (const RecordPatchRefused& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    lanOperationActsOnNoRecord(registry, kOpCompterZones, "un compte des zones de rangement, pas un enregistrement");
    lanOperationActsOnNoRecord(registry, kOpEnregistrerParametres,
                               "un document de réglages, changé par une modification champ par champ");
}

}  // namespace tavrin::parametres
