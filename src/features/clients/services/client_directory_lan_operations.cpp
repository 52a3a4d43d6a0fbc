#include "features/clients/services/client_directory_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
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
    registry.add(kOpSupprimerClientAnnuaire, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The server checks the right itself: a client machine's controls are not a guard.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || acteur->hasFeaturePermission("crm_clients", "supprimer")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "clientId");
        cdloSupprimer(db, id);
        return Json{{"clientId", id}};
    });
    registry.add(kOpImporterClientsAnnuaire, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The import's group creations run under the import right too.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || acteur->hasFeaturePermission("crm_clients", "importer")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const auto groupes = cdloList<Groupe>(args, "groupes");
        const auto clients = cdloList<Client>(args, "clients");
        cdloImporter(db, groupes, clients);
        return Json{{"clients", clients.size()}, {"groupes", groupes.size()}};
    });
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
