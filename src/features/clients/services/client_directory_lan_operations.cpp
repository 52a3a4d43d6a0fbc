#include "features/clients/services/client_directory_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/clients/models/client_rights.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/json.h"

namespace tavrin::clients {

namespace {

void cdloSupprimer(IsarDatabaseService& db, const std::string& id) {
    db.runInWriteTransaction([&] {
        db.deleteClientModel(id);
        db.deleteContact(id);
    });
}

void cdloImporter(IsarDatabaseService& db, const std::vector<Groupe>& groupes, const std::vector<Client>& clients) {
    db.runInWriteTransaction([&] {
        for (const auto& g : groupes) db.addGroupe(g);
        db.saveClientsModelsBatch(clients);
    });
}

// An edited group is written as the patch of what its dialog changed, so
// that a field changed elsewhere meanwhile stays (or refuses the save when the
// dialog changed it too); a new one whole.
void cdloGroupe(IsarDatabaseService& db, const Groupe& g, const std::optional<RecordPatch>& patch,
                const std::vector<std::string>& entrants, const std::vector<std::string>& sortants) {
    db.runInWriteTransaction([&] {
        if (patch)
            appliquerModificationsIci(db, {*patch});
        else
            db.addGroupe(g);
        for (const auto& id : entrants) {
            auto c = db.getClientModelById(id);
            if (!c || c->groupeId == g.id) continue;
            c->groupeId = g.id;
            db.updateClientModel(*c);
        }
        for (const auto& id : sortants) {
            auto c = db.getClientModelById(id);
            // A client another user moved elsewhere meanwhile stays there.
            if (!c || c->groupeId != g.id) continue;
            c->groupeId = std::nullopt;
            db.updateClientModel(*c);
        }
    });
}

void cdloSupprimerGroupe(IsarDatabaseService& db, const std::string& groupeId) {
    db.runInWriteTransaction([&] {
        for (auto c : db.getClientsByGroupeId(groupeId)) {
            c.groupeId = std::nullopt;
            db.updateClientModel(c);
        }
        db.deleteGroupe(groupeId);
    });
}

std::vector<std::string> cdloIds(const Json& args, const char* key) {
    std::vector<std::string> out;
    const Json* list = json::find(args, key);
    if (!list || !list->is_array()) throw std::runtime_error(std::string("Liste manquante: ") + key);
    for (const auto& j : *list) {
        if (!j.is_string()) throw std::runtime_error(std::string("Identifiant invalide dans ") + key);
        out.push_back(j.get<std::string>());
    }
    return out;
}

template <class T>
std::vector<T> cdloList(const Json& args, const char* key) {
    std::vector<T> out;
    const Json* list = json::find(args, key);
    if (!list || !list->is_array()) throw std::runtime_error(std::string("Liste manquante: ") + key);
    out.reserve(list->size());
    for (const auto& j : *list) out.push_back(T::fromJson(j));
    return out;
}

template <class T>
Json cdloJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& x : list) out.push_back(x.toJson());
    return out;
}

}  // namespace

void registerClientDirectoryLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpSupprimerClientAnnuaire, LanOperationRight::anyOf({LanOperationRight::feature("clients", "supprimer"), LanOperationRight::feature("crm_clients", "supprimer")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The server checks the right itself: a client machine's controls are not a guard.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !mayOnClients(*acteur, "supprimer"))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "clientId");
        cdloSupprimer(db, id);
        return Json{{"clientId", id}};
    });
    registry.add(kOpEnregistrerGroupeAnnuaire, LanOperationRight::feature("clients", "gerer_groupes"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || acteur->hasFeaturePermission("clients", "gerer_groupes")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const Json* g = json::find(args, "groupe");
        if (!g) throw std::runtime_error("Groupe manquant");
        const Groupe groupe = Groupe::fromJson(*g);
        std::optional<RecordPatch> patch;
        if (const Json* p = json::find(args, "patch"); p && p->is_object()) {
            patch = RecordPatch::fromJson(*p);
            if (patch->collection != patch_collections::kGroupes || patch->id != groupe.id)
                throw LanOperationRefused("Modification d'un autre enregistrement que le groupe");
        }
        try {
            cdloGroupe(db, groupe, patch, cdloIds(args, "entrants"), cdloIds(args, "sortants"));
        } catch (const RecordPatchConflict& e) {
            throw LanOperationRefused(e.what(), e.toJson());
        } catch (const RecordPatchRefused& e) {
            throw LanOperationRefused(e.what());
        }
        return Json{{"groupeId", groupe.id}};
    });
    registry.add(kOpSupprimerGroupeAnnuaire, LanOperationRight::feature("clients", "gerer_groupes"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || (acteur->hasFeaturePermission("clients", "gerer_groupes") &&
                                             mayOnClients(*acteur, "supprimer"))))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "groupeId");
        cdloSupprimerGroupe(db, id);
        return Json{{"groupeId", id}};
    });
    registry.add(kOpImporterClientsAnnuaire, LanOperationRight::anyOf({LanOperationRight::feature("clients", "importer"), LanOperationRight::feature("crm_clients", "importer")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The import's group creations run under the import right too.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !mayOnClients(*acteur, "importer"))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const auto groupes = cdloList<Groupe>(args, "groupes");
        const auto clients = cdloList<Client>(args, "clients");
        cdloImporter(db, groupes, clients);
        return Json{{"clients", clients.size()}, {"groupes", groupes.size()}};
    });
}

void enregistrerGroupeEtMembres(IsarDatabaseService& db, const Groupe& g, const std::optional<RecordPatch>& patch,
                                const std::vector<std::string>& entrants, const std::vector<std::string>& sortants) {
    if (db.hasDatabase()) return cdloGroupe(db, g, patch, entrants, sortants);
    Json args{{"groupe", g.toJson()}, {"creation", !patch}, {"entrants", entrants}, {"sortants", sortants}};
    if (patch) args["patch"] = patch->toJson();
    try {
        db.repository().runOperation(kOpEnregistrerGroupeAnnuaire, lanOperationKey(kOpEnregistrerGroupeAnnuaire),
                                     std::move(args));
    } catch (const LanOperationRefused& e) {
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw;
    }
}

void supprimerGroupeEtLibererMembres(IsarDatabaseService& db, const std::string& groupeId) {
    if (db.hasDatabase()) return cdloSupprimerGroupe(db, groupeId);
    db.repository().runOperation(kOpSupprimerGroupeAnnuaire, lanOperationKey(kOpSupprimerGroupeAnnuaire),
                                 Json{{"groupeId", groupeId}});
}

void importerClientsEtGroupes(IsarDatabaseService& db, const std::vector<Groupe>& groupes,
                              const std::vector<Client>& clients) {
    if (db.hasDatabase()) return cdloImporter(db, groupes, clients);
    db.repository().runOperation(kOpImporterClientsAnnuaire, lanOperationKey(kOpImporterClientsAnnuaire),
                                 Json{{"groupes", cdloJson(groupes)}, {"clients", cdloJson(clients)}});
}

void supprimerClientEtFiche(IsarDatabaseService& db, const std::string& clientId) {
    if (db.hasDatabase()) return cdloSupprimer(db, clientId);
    db.repository().runOperation(kOpSupprimerClientAnnuaire, lanOperationKey(kOpSupprimerClientAnnuaire),
                                 Json{{"clientId", clientId}});
}

}  // namespace tavrin::clients
