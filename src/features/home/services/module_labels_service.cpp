/*
 * Reads and renames module labels, directly when this machine has the database and through a
 * server operation when it does not. Both routes meet in the same helpers: renommageBorne trims
 * and checks the input, renommerIci changes the stored map. The registered handlers are the
 * server's end of the two remote calls, so the JSON keys written by the client half must match
 * those read there. Stored entries use the keys "title", "desc" and "singular", and an absent
 * entry means that no custom text is set.
 */
#include "features/home/services/module_labels_service.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::home {

namespace {

// A module code is a short identifier; a label is a line of text. Longer
// inputs are someone else's data, not a name.
constexpr std::size_t kCodeMax = 64;
// Both limits are compared with size(), which counts bytes: in UTF-8 an "é" uses two of the 200.
constexpr std::size_t kLibelleMax = 200;

struct Renommage {
    std::string code, titre, description, singulier;
};

// Trims before measuring, so surrounding blanks never cause a refusal. A code of 64 bytes passes
// and one of 65 throws. The three texts may be empty, since that is how an entry gets removed.
Renommage renommageBorne(const std::string& code, const std::string& titre, const std::string& description,
                         const std::string& singulier) {
    Renommage r{text::trim(code), text::trim(titre), text::trim(description), text::trim(singulier)};
    if (r.code.empty() || r.code.size() > kCodeMax) throw std::runtime_error("Code de module invalide");
    for (const std::string* t : {&r.titre, &r.description, &r.singulier})
        if (t->size() > kLibelleMax) throw std::runtime_error("Nom du module trop long");
    return r;
}

// Expects values already checked by renommageBorne. The map is read inside the batch, changed and
// written back whole, so the other modules go back with what was just read.
void renommerIci(IsarDatabaseService& db, const Renommage& r) {
    db.runBatchedSyncEvents([&] {
        ModuleLabelMap libelles = db.getModuleLabels();
        // Creates an empty entry for a module that had none; the erase further down removes it
        // again if nothing was set. The reference is no longer valid after that erase.
        auto& module = libelles[r.code];
        const auto poser = [&module](const char* cle, const std::string& valeur) {
            if (valeur.empty())
                module.erase(cle);
            else
                module[cle] = valeur;
        };
        poser("title", r.titre);
        poser("desc", r.description);
        poser("singular", r.singulier);
        // A module holding just a title, renamed with three empty texts, ends up empty and
        // disappears from the map.
        if (module.empty()) libelles.erase(r.code);
        db.saveModuleLabels(libelles);
    });
}

Json libellesEnJson(const ModuleLabelMap& libelles) {
    Json doc = Json::object();
    for (const auto& [code, entrees] : libelles) {
        Json module = Json::object();
        for (const auto& [cle, valeur] : entrees) module[cle] = valeur;
        doc[code] = std::move(module);
    }
    return doc;
}

// On a client machine, by the server: a refusal carries the rule's own text.
Json surServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    return db.repository().runOperation(operation, lanOperationKey(operation), args);
}

}  // namespace

ModuleLabelMap lireLibellesModules(IsarDatabaseService& db) {
    if (db.hasDatabase()) return db.getModuleLabels();
    const Json r = surServeur(db, kOpLireLibellesModules, Json::object());
    ModuleLabelMap out;
    // Points into r, which must therefore outlive the loops. An answer without a "libelles" object
    // gives an empty map instead of an error.
    const Json* doc = r.contains("libelles") ? &r.at("libelles") : nullptr;
    if (!doc || !doc->is_object()) return out;
    for (const auto& [code, entrees] : doc->items()) {
        if (!entrees.is_object()) continue;
        // Entries that are not text are skipped, and a module without one text entry does not
        // appear, because out[code] is created on the first accepted value.
        for (const auto& [cle, valeur] : entrees.items())
            if (valeur.is_string()) out[code][cle] = valeur.get<std::string>();
    }
    return out;
}

void renommerModule(IsarDatabaseService& db, const std::string& code, const std::string& titre,
                    const std::string& description, const std::string& singulier) {
    // Checked before choosing the route, so a client refuses bad input without a call to the
    // server.
    const Renommage r = renommageBorne(code, titre, description, singulier);
    if (db.hasDatabase()) return renommerIci(db, r);
    surServeur(db, kOpRenommerModule,
               Json{{"code", r.code}, {"title", r.titre}, {"desc", r.description}, {"singular", r.singulier}});
}

void registerModuleLabelsLanOperations(LanOperationRegistry& registry) {
    // Every screen shows the modules' names.
    registry.addRead(kOpLireLibellesModules, LanOperationRight::anySignedInAccount(),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json&) {
                         return Json{{"libelles", libellesEnJson(db.getModuleLabels())}};
                     });
    // Renaming a module is an administrator's choice, as the home page offers it.
    registry.add(kOpRenommerModule, LanOperationRight::administrator(),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     try {
                         // The arguments come from another machine, so they are checked again
                         // here. A text missing from the request counts as empty and removes that
                         // entry: a caller has to send the values it wants to keep.
                         renommerIci(db, renommageBorne(json::requireString(args, "code"),
                                                        json::stringOr(args, "title", ""),
                                                        json::stringOr(args, "desc", ""),
                                                        json::stringOr(args, "singular", "")));
                     } catch (const std::runtime_error& e) {
                         // Turns the message into a refusal, the form in which the rule's text
                         // travels back to the client.
                         throw LanOperationRefused(e.what());
                     }
                     return Json{{"renomme", true}};
                 });
    lanOperationActsOnNoRecord(registry, kOpLireLibellesModules, "lecture des libellés");
    lanOperationActsOnNoRecord(registry, kOpRenommerModule, "un réglage des libellés, pas un enregistrement nommé");
}

}  // namespace tavrin::home
