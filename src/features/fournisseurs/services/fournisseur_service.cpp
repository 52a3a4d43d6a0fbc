/*
 * Reads and writes the suppliers through services that can be replaced one by one, falling back on
 * the process-wide ones. List reads go through the repository and turn a failure into an empty
 * list and a log line, while writes let their exceptions reach the caller. A write checks the
 * right first, then changes the store, drops the repository's cached list and finally posts a
 * change signal; an exception on the way skips the steps after it.
 */
#include "features/fournisseurs/services/fournisseur_service.h"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "features/fournisseurs/services/fournisseurs_lan_operations.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/users/services/user_service.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/timed_id.h"

#include "core/database/record_patch.h"

namespace tavrin::fournisseurs {

FournisseurService::FournisseurService() : FournisseurService(Services{}) {}

// The three callables get their defaults here, once, so the methods call them without a test. The
// pointers stay null and are resolved at each use by the accessors below, so building the service
// does not create the process-wide instances.
FournisseurService::FournisseurService(Services services) : services_(std::move(services)) {
    if (!services_.acteur) services_.acteur = [] { return users::UserService::instance().signedInUser(); };
    if (!services_.horloge) services_.horloge = [] { return MongoSyncService::now(); };
    if (!services_.connecte) services_.connecte = [] { return DataRepository::instance().isConnected(); };
}

FournisseurService& FournisseurService::instance() {
    static FournisseurService service;
    return service;
}

// One counter for the process, whatever the number of services: a write through one of them
// signals the listeners of all.
ValueNotifier<std::int64_t>& FournisseurService::fournisseurChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void FournisseurService::notifyChange() {
    // The task captures nothing, so it may run after the service is gone. The value is read inside
    // the task, on the main thread, so two writes close together add two and neither increment is
    // lost.
    Dispatcher::main().post([] {
        auto& n = fournisseurChangeNotifier();
        n.set(n.value() + 1);
    });
}

DataRepositoryClients& FournisseurService::repository() const {
    return services_.repository ? *services_.repository : DataRepository::instance();
}
IsarDatabaseService& FournisseurService::database() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
CategorieFournisseurService& FournisseurService::categories() const {
    return services_.categories ? *services_.categories : CategorieFournisseurService::instance();
}
JournalOperationService& FournisseurService::journal() const {
    return services_.journal ? *services_.journal : JournalOperationService::instance();
}

void FournisseurService::exigerDroit(const char* module, const char* feature, const char* autreModule,
                                     const char* autreFeature) const {
    // Asked again at each call, so a change of user applies to the next write. No signed-in user
    // is a refusal. The second pair is an alternative, looked at only when autreModule is given,
    // and autreFeature must then be given too.
    const auto user = services_.acteur();
    const bool ok = user && (user->hasFeaturePermission(module, feature) ||
                             (autreModule && user->hasFeaturePermission(autreModule, autreFeature)));
    if (!ok) throw std::runtime_error(kFournisseurDroitRefuse);
}

// The repository reads an unreachable server as an empty list: say why here,
// so that an empty directory on a disconnected machine is explained.
// Run by the server under this thread's operation key; a rule's refusal
// reaches the screen with its French text.
Json FournisseurService::ecrireSurServeur(const char* operation, const Json& args) {
    try {
        return database().repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationRefused& e) {
        // Callers and screens then deal with a plain runtime_error carrying the server's text;
        // other exceptions pass through unchanged.
        throw std::runtime_error(e.what());
    }
}

void FournisseurService::exigerConnexion() const {
    // The list readers call this inside their own try, so the text ends in the log and the caller
    // gets an empty list.
    if (!services_.connecte()) throw std::runtime_error(DataRepositoryCore::kNotConnected);
}

double totalAchatsDesEntrees(const std::vector<stocks::MouvementStock>& entrees, const std::string& fournisseurCode) {
    // Type and code are both tested here, so a mixed list gives the same sum as a filtered one:
    // two entries of 118 and one exit of 118 under the code give 236. No match gives 0.
    double total = 0;
    for (const auto& m : entrees)
        if (m.type == stocks::TypeMouvement::entree && m.fournisseurCode == fournisseurCode) total += m.montantTTC;
    return total;
}

std::vector<Fournisseur> FournisseurService::getFournisseurs() {
    std::vector<Fournisseur> liste;
    try {
        // Failing here or in the read below loses the whole list; the second try is separate so
        // that a failure to read the purchases costs only the totals.
        exigerConnexion();
        liste = repository().getFournisseurs();
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture fournisseurs: ") + e.what());
        return {};
    }
    // The stored total is written by no purchase: each supplier's figure is
    // read from its stored entries, as its own page reads it.
    try {
        // Read once for all the suppliers, then scanned for each. If this read throws, the
        // suppliers keep their stored totals; one without a code keeps its own too, since an empty
        // code would gather the entries that have an empty code.
        const auto entrees = database().getMouvementsStockByType(stocks::TypeMouvement::entree);
        for (auto& f : liste)
            if (!f.code.empty()) f.totalAchats = totalAchatsDesEntrees(entrees, f.code);
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture des achats des fournisseurs: ") + e.what());
    }
    return liste;
}

std::vector<Fournisseur> FournisseurService::getFournisseursActifs() {
    std::vector<Fournisseur> actifs;
    try {
        exigerConnexion();
        // The totals are left as the repository gave them; only getFournisseurs recomputes them
        // from the entries.
        for (auto& f : repository().getFournisseurs())
            if (f.actif) actifs.push_back(std::move(f));
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture fournisseurs actifs: ") + e.what());
        return {};
    }
    return actifs;
}

std::vector<CategorieFournisseurModel> FournisseurService::getCategories() { return categories().getCategories(); }

Json FournisseurService::getStats() {
    // Goes through getFournisseurs, so totalAchats sums the recomputed figures, and an unreachable
    // server gives zeros instead of an error.
    const auto fournisseurs = getFournisseurs();
    const auto cats = getCategories();
    std::int64_t actifs = 0;
    double totalAchats = 0.0;
    for (const auto& f : fournisseurs) {
        if (f.actif) ++actifs;
        totalAchats += f.totalAchats;
    }
    Json parCategorie = Json::object();
    for (const auto& c : cats) {
        // Matched by id, then filed under the name. A supplier whose category is not in the list
        // counts in "total" but in no category, so these counts can add up to less; a category
        // without suppliers appears with 0.
        std::int64_t n = 0;
        for (const auto& f : fournisseurs)
            if (f.categorieId == c.id) ++n;
        parCategorie[c.nom] = n;
    }
    Json stats = Json::object();
    const auto total = static_cast<std::int64_t>(fournisseurs.size());
    stats["total"] = total;
    stats["actifs"] = actifs;
    stats["inactifs"] = total - actifs;
    stats["totalAchats"] = totalAchats;
    stats["parCategorie"] = std::move(parCategorie);
    return stats;
}

std::optional<Fournisseur> FournisseurService::getFournisseurById(const std::string& id) {
    // Neither a connection check nor a catch here: what the database throws reaches the caller.
    return database().getFournisseurById(id);
}

Fournisseur FournisseurService::addFournisseur(const Fournisseur& f) {
    exigerDroit("fournisseurs", "creer", "achat", "associer_prix");
    auto& db = database();
    Fournisseur stocke;
    // A machine holding the database writes directly; another sends the operation to the server.
    // Both paths yield the stored supplier, which may differ from f when the id was already taken.
    if (db.hasDatabase()) {
        stocke = creerFournisseurIci(db, f);
    } else {
        const Json reponse = ecrireSurServeur(kOpCreerFournisseur, Json{{"fournisseur", f.toJson()}});
        stocke = Fournisseur::fromJson(reponse.at("fournisseur"));
    }
    // Before the signal: a listener that reloads the list on it must not be given the copy read
    // before the write.
    repository().forgetFournisseurs();
    notifyChange();
    return stocke;
}

Fournisseur FournisseurService::modifierFournisseur(const Fournisseur& base, const Fournisseur& edite,
                                                RecordPatchSession& session) {
    exigerDroit("fournisseurs", "modifier");
    // The session compares the two JSON forms to build the patch, so base must be the supplier as
    // the form opened it, not a fresh read, or another machine's change would go unnoticed.
    const auto ecrit = session.appliquer(
        database(), {session.vers(patch_collections::kFournisseurs, base.id, base.toJson(), edite.toJson())});
    repository().forgetFournisseurs();
    notifyChange();
    // Without a row in the answer, the edited supplier is returned as the best known state;
    // definirActif treats the same case as not found.
    return ecrit.empty() || !ecrit.front().is_object() ? edite : Fournisseur::fromJson(ecrit.front());
}

void FournisseurService::deleteFournisseur(const std::string& id) {
    exigerDroit("fournisseurs", "supprimer");
    auto& db = database();
    // The user is asked for a second time after the rights check, so the answer may be empty by
    // now; the journal then gets empty strings.
    const auto user = services_.acteur();
    const std::string userId = user ? user->id : "", userName = user ? user->fullName() : "";
    if (db.hasDatabase()) {
        // Read before the removal, as the name for the journal can no longer be looked up
        // afterwards.
        const auto f = db.getFournisseurById(id);
        journal().logDelete("fournisseurs", id, userId, userName, f ? std::optional<std::string>(f->nom) : std::nullopt);
        supprimerFournisseurIci(db, id);
    } else {
        // The server journals the removal it makes, once for the key.
        ecrireSurServeur(kOpSupprimerFournisseur, Json{{"fournisseurId", id}, {"userId", userId}, {"userName", userName}});
    }
    // The row went out of the server's database, not through the document:
    // the next list must not come from the copy read before.
    repository().forgetFournisseurs();
    notifyChange();
}

Fournisseur FournisseurService::definirActif(const std::string& id, bool actif) {
    exigerDroit("fournisseurs", "modifier");
    RecordPatch patch{.collection = patch_collections::kFournisseurs, .id = id};
    // The flag's other state as the base: the stored one already as asked
    // merges without a conflict, whatever this machine showed.
    patch.champs["actif"] = Json{{"avant", !actif}, {"apres", actif}};
    patch.champs["updatedAt"] = Json{{"avant", nullptr}, {"apres", json::value(services_.horloge())}};
    std::vector<Json> ecrit;
    try {
        ecrit = appliquerModifications(database(), {patch});
    } catch (const RecordPatchRefused& e) {
        // Compared as text: two const char* would compare addresses. Only this refusal becomes
        // "not found" with the id; the bare throw passes the others on with their own type.
        if (std::string_view(e.what()) == kRecordPatchSupprime) throw std::runtime_error(kFournisseurNonTrouve + id);
        throw;
    }
    repository().forgetFournisseurs();
    notifyChange();
    // Tested after the cache is dropped and the signal posted, so the lists are reloaded even when
    // this reports the supplier as not found.
    if (ecrit.empty() || !ecrit.front().is_object()) throw std::runtime_error(kFournisseurNonTrouve + id);
    return Fournisseur::fromJson(ecrit.front());
}

// Static, so it has no access to services_.horloge: the id takes the local clock even where
// updatedAt takes the application's.
std::string FournisseurService::generateId() { return timedId("frn", DateTime::now()); }

}  // namespace tavrin::fournisseurs
