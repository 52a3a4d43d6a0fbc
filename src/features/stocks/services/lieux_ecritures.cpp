/*
 * Creates and removes warehouses, storage locations and stock rows, whether or not this machine
 * holds the database. With a database, the public functions run an "Ici" function inside
 * runBatchedSyncEvents; without one, they send the request as JSON to the server, whose registered
 * handler calls that same function, so both routes keep the same rules. Creation requests go
 * through the same bounded JSON readers on either route. Refusals are exceptions, which handlers
 * translate for the calling machine. After a warehouse or location changes, the handlers also post
 * an update of the cached lists to the main thread.
 */
#include "features/stocks/services/lieux_ecritures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service.h"
#include "platform/dispatcher.h"
#include "platform/timed_id.h"

namespace tavrin::stocks {

namespace {

// Compared with std::string::size(), so these count bytes and not letters: a name of 150 "é" takes
// 300 bytes in UTF-8 and is refused.
constexpr std::size_t kLieuIdMax = 200;
constexpr std::size_t kLieuNomMax = 200;
constexpr std::size_t kLieuTexteMax = 2000;
// Beyond any building: a larger figure is a typing accident or a forged request.
constexpr double kLieuCapaciteMax = 1e12;
constexpr const char* kLieuInvalide = "Demande invalide pour ce lieu de stock";

// For ids that must be there: missing, empty or longer than 200 bytes is refused, while exactly
// 200 passes.
std::string lieuId(const Json& j, const char* cle) {
    const auto v = json::optString(j, cle);
    if (!v || v->empty() || v->size() > kLieuIdMax) throw StockRefusee(kLieuInvalide);
    return *v;
}

// Absent and null both mean "not given". A value that is not a string is refused and not ignored,
// and an empty string is returned as it is, so callers that need content check for it themselves.
std::optional<std::string> lieuTexte(const Json& j, const char* cle, std::size_t max) {
    const Json* v = json::find(j, cle);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string() || v->get<std::string>().size() > max) throw StockRefusee(kLieuInvalide);
    return v->get<std::string>();
}

// A missing or empty name gets its own message; one that is too long has already been refused by
// lieuTexte with the general one.
std::string lieuNom(const Json& j) {
    auto nom = lieuTexte(j, "nom", kLieuNomMax);
    if (!nom || nom->empty()) throw StockRefusee("Le nom est obligatoire");
    return *nom;
}

// The keys must stay those nouvelEntrepotDepuisJson reads, since a local creation also passes
// through both. The code, active flag and creation time are not sent: they are set where the
// record is stored.
Json nouvelEntrepotVersJson(const NouvelEntrepot& d) {
    return Json{{"id", d.id},
                {"nom", d.nom},
                {"type", json::value(d.type)},
                {"description", json::value(d.description)},
                {"adresse", json::value(d.adresse)},
                {"capacite", json::value(d.capacite)},
                {"parDefaut", d.parDefaut}};
}

NouvelEntrepot nouvelEntrepotDepuisJson(const Json& j) {
    NouvelEntrepot d;
    try {
        d.id = lieuId(j, "id");
        d.nom = lieuNom(j);
        d.type = TypeEmplacementExtension::fromString(json::stringOr(j, "type", ""));
        d.description = lieuTexte(j, "description", kLieuTexteMax);
        d.adresse = lieuTexte(j, "adresse", kLieuTexteMax);
        d.capacite = json::optDouble(j, "capacite");
        d.parDefaut = json::boolOr(j, "parDefaut", false);
    } catch (const StockRefusee&) {
        // Caught ahead of the general case, so that a precise message such as "Le nom est
        // obligatoire" is not replaced by the general one.
        throw;
    } catch (const std::exception&) {
        throw StockRefusee(kLieuInvalide);
    }
    // Zero and the maximum itself are accepted, as is no capacity at all. The isfinite test is
    // needed for NaN, which would pass both comparisons.
    if (d.capacite && (!std::isfinite(*d.capacite) || *d.capacite < 0 || *d.capacite > kLieuCapaciteMax))
        throw StockRefusee("Capacité invalide");
    return d;
}

std::optional<Entrepot> entrepotStocke(IsarDatabaseService& db, const std::string& id) {
    for (auto& e : db.getEntrepots())
        if (e.id == id) return std::move(e);
    return std::nullopt;
}

// An id already stored returns the stored record unchanged, so repeating a request makes no second
// warehouse. The other fields of the repeated request are not compared with it.
Entrepot creerEntrepotIci(IsarDatabaseService& db, const NouvelEntrepot& d) {
    const auto tous = db.getEntrepots();
    for (const auto& e : tous)
        if (e.id == d.id) return e;
    // A default may carry another code: made while PDV-003 is stored, it gets PDV-004. It is then
    // recognised by its type and name, without which a later request would make another.
    if (d.parDefaut)
        for (const auto& e : tous)
            if (e.code == EntrepotService::kCodeDefaut ||
                (e.type == TypeEmplacement::pointVente && e.nom == EntrepotService::kNomDefaut))
                return e;
    Entrepot e;
    e.id = d.id;
    e.nom = d.nom;
    // Worked out from the list just read from the store and not taken from the request, so a
    // machine with an outdated list cannot bring in a code already used.
    e.code = EntrepotService::codeSuivant(tous, d.type);
    e.type = d.type;
    e.adresse = d.adresse;
    e.description = d.description;
    e.capacite = d.capacite;
    e.actif = true;
    e.createdAt = MongoSyncService::now();
    db.addEntrepot(e);
    return e;
}

// An unknown id is passed over in silence here; for requests from other machines, the registration
// below declares the message for a missing warehouse.
void supprimerEntrepotIci(IsarDatabaseService& db, const std::string& id) {
    const auto e = entrepotStocke(db, id);
    if (!e) return;
    // Its goods would leave every stock screen while the stock account keeps
    // their value: they leave it by a transfer first.
    if (entrepotDetientDuStock(db, id))
        throw StockRefusee("L'entrepôt " + e->nom + " a encore du stock : transférez-le avant de le supprimer");
    db.deleteEntrepot(id);
}

// The code and the default flag are left out, so a request cannot set them, even a local one,
// which is read back from this JSON.
Json nouvelEmplacementVersJson(const Emplacement& e, bool reprendre) {
    return Json{{"id", e.id},
                {"entrepotId", e.entrepotId},
                {"nom", e.nom},
                {"type", json::value(e.type)},
                {"parentEmplacementId", json::value(e.parentEmplacementId)},
                {"actif", e.actif},
                {"reprendreStocksDuParent", reprendre}};
}

Emplacement nouvelEmplacementDepuisJson(const Json& j) {
    Emplacement e;
    e.id = lieuId(j, "id");
    e.entrepotId = lieuId(j, "entrepotId");
    e.nom = lieuNom(j);
    e.type = lieuTexte(j, "type", kLieuNomMax);
    // Once a parent is given it is held to the rules for ids, so an empty one is refused and does
    // not turn the location into a root.
    if (json::optString(j, "parentEmplacementId")) e.parentEmplacementId = lieuId(j, "parentEmplacementId");
    e.actif = json::boolOr(j, "actif", true);
    return e;
}

// The lookup covers the location's own warehouse only. An id already there returns the stored
// location, and a parent that belongs to another warehouse is refused just like a deleted one.
Emplacement creerEmplacementIci(IsarDatabaseService& db, Emplacement e, bool reprendre) {
    const auto lieux = db.getEmplacementsByEntrepot(e.entrepotId);
    for (const auto& l : lieux)
        if (l.id == e.id) return l;
    if (e.parentEmplacementId &&
        std::none_of(lieux.begin(), lieux.end(), [&](const Emplacement& l) { return l.id == *e.parentEmplacementId; }))
        throw StockRefusee("L'emplacement parent a été supprimé entre-temps");
    // A location made this way is not a default, whatever the caller's record says.
    e.isDefault = false;
    e.createdAt = MongoSyncService::now();
    // Stored before the transfer below, which names it as the destination.
    db.addEmplacement(e);
    if (reprendre && e.parentEmplacementId) {
        // The parent's rows go whole to its new child, thresholds kept.
        std::vector<TransfertStockEmplacement> moves;
        for (const auto& r : db.getStocksEmplacementByEmplacement(*e.parentEmplacementId))
            moves.push_back({.sourceId = r.id,
                             .emplacementDestinationId = e.id,
                             .supprimerSourceVide = true,
                             .reprendreSeuil = true});
        if (!moves.empty()) db.transferStockEmplacements(moves);
    }
    return e;
}

// The goods a removed row held leave the stock by an exit, valued and
// posted as every exit is; the empty row then goes. nom: its location's.
void retirerLigneStockee(IsarDatabaseService& db, const StockEmplacement& r, const std::optional<std::string>& nom) {
    if (r.quantite != 0) {
        const bool sortie = r.quantite > 0;
        // The row's id is part of the movement's id, so several rows emptied at the same instant,
        // as when a location is removed, get different ones.
        const MouvementStock m =
            mouvementSansTiers(db, sortie ? TypeMouvement::sortie : TypeMouvement::entree,
                               timedId("RET", MongoSyncService::now(), "_" + r.id), "Retrait de l'emplacement", r,
                               std::abs(r.quantite), r.quantite, nom, std::nullopt);
        db.addMouvementStock(m);
        changerStock(db, nullptr,
                     {{.articleId = r.articleId, .varianteId = r.varianteId, .emplacementId = r.emplacementId,
                       .quantite = -r.quantite}},
                     sortie ? PosteStock::mouvement : PosteStock::entreeSansAchat, &m);
    }
    supprimerLigneVide(db, r);
}

// Returns the ids removed, descendants first: for a holding n holding b, the result is b, n, a.
// Without branche only the named location goes, and its children keep a parent id that no longer
// exists. An unknown id gives an empty list.
std::vector<std::string> supprimerEmplacementIci(IsarDatabaseService& db, const std::string& id, bool branche) {
    // Read once before anything is deleted: the walk and the name lookups below go on using this
    // list while the stored locations disappear.
    const auto tous = db.getEmplacements();
    const auto lieu = std::find_if(tous.begin(), tous.end(), [&](const Emplacement& e) { return e.id == id; });
    if (lieu == tous.end()) return {};
    std::vector<std::string> retires;
    std::set<std::string> vus;
    // Depth first: each location after its descendants. A parent cycle can
    // arrive by sync: a location is visited once.
    std::function<void(const std::string&)> retirer = [&](const std::string& courant) {
        // With c1 and c2 as each other's parent, removing c1 visits c2, which leads back to c1 and
        // stops here; c2 is then removed, and c1 after it.
        if (!vus.insert(courant).second) return;
        if (branche)
            for (const auto& e : tous)
                if (e.entrepotId == lieu->entrepotId && e.parentEmplacementId == courant) retirer(e.id);
        std::optional<std::string> nom;
        for (const auto& e : tous)
            if (e.id == courant) nom = e.nom;
        // The rows are emptied while their location is still stored, since the movements and stock
        // changes refer to it.
        for (const auto& r : db.getStocksEmplacementByEmplacement(courant)) retirerLigneStockee(db, r, nom);
        db.deleteEmplacement(courant);
        retires.push_back(courant);
    };
    retirer(id);
    return retires;
}

// Does nothing for an unknown id. The return after the first match also ends the loop, so it does
// not go on once the row is gone.
void retirerLigneIci(IsarDatabaseService& db, const std::string& ligneId) {
    for (const auto& r : db.getAllStocksEmplacement())
        if (r.id == ligneId) {
            std::optional<std::string> nom;
            for (const auto& e : db.getEmplacements())
                if (e.id == r.emplacementId) nom = e.nom;
            return retirerLigneStockee(db, r, nom);
        }
}

// The server machine's own screens read the cached lists: told on its main
// thread once the operation's transaction is over.
void signalerEntrepot(const std::optional<Entrepot>& ecrit, const std::string& retire = {}) {
    Dispatcher::main().post([ecrit, retire] {
        if (ecrit) EntrepotService::instance().retenir(*ecrit);
        if (!retire.empty()) EntrepotService::instance().oublier(retire);
    });
}

// The ids of a whole branch go in a single task, so no other main-thread task runs between two of
// its removals.
void signalerEmplacements(const std::optional<Emplacement>& ecrit, const std::vector<std::string>& retires = {}) {
    Dispatcher::main().post([ecrit, retires] {
        if (ecrit) EmplacementService::instance().retenir(*ecrit);
        for (const auto& id : retires) EmplacementService::instance().oublier(id);
    });
}

using LieuHandler = std::function<Json(IsarDatabaseService&, const Json&)>;

// Turns the two stock refusals into LanOperationRefused with their message kept; other exceptions
// pass through unchanged. The caller's identity is not used by these operations.
LanOperationRegistry::Handler operationDeLieu(LieuHandler f) {
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) -> Json {
        try {
            return f(db, args);
        } catch (const StockRefusee& e) {
            throw LanOperationRefused(e.what());
        } catch (const TransfertStockRefuse& e) {
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

// Without a database, the returned record is the one the server stored, since its code and
// creation time are decided there. The warehouse's id goes along with the request as well as
// inside its arguments.
Entrepot enregistrerNouvelEntrepot(IsarDatabaseService& db, const NouvelEntrepot& demande) {
    const Json args = nouvelEntrepotVersJson(demande);
    if (!db.hasDatabase())
        return Entrepot::fromJson(stockSurServeur(db, kOpCreerEntrepot, demande.id, args).at("entrepot"));
    // Bounded as the server bounds a client machine's request.
    const auto borne = nouvelEntrepotDepuisJson(args);
    return db.runBatchedSyncEvents([&] { return creerEntrepotIci(db, borne); });
}

void retirerEntrepot(IsarDatabaseService& db, const std::string& id) {
    if (!db.hasDatabase()) {
        stockSurServeur(db, kOpSupprimerEntrepot, id, Json{{"id", id}});
        return;
    }
    db.runBatchedSyncEvents([&] { supprimerEntrepotIci(db, id); });
}

// The flag for taking over the parent's stock travels beside the location, because the JSON reader
// returns only an Emplacement: the local route passes it on directly, and the handler reads it
// from the arguments.
Emplacement enregistrerNouvelEmplacement(IsarDatabaseService& db, const Emplacement& demande,
                                         bool reprendreStocksDuParent) {
    const Json args = nouvelEmplacementVersJson(demande, reprendreStocksDuParent);
    if (!db.hasDatabase())
        return Emplacement::fromJson(stockSurServeur(db, kOpCreerEmplacement, demande.id, args).at("emplacement"));
    const auto borne = nouvelEmplacementDepuisJson(args);
    return db.runBatchedSyncEvents([&] { return creerEmplacementIci(db, borne, reprendreStocksDuParent); });
}

// The result tells the caller which locations went, so that descendants can be dropped too and not
// just the id asked for.
std::vector<std::string> retirerEmplacement(IsarDatabaseService& db, const std::string& id, bool branche) {
    if (!db.hasDatabase()) {
        const Json r = stockSurServeur(db, kOpSupprimerEmplacement, id, Json{{"id", id}, {"branche", branche}});
        std::vector<std::string> out;
        // A reply without a list, or with entries that are not strings, gives a shorter or empty
        // result and no exception.
        if (const Json* a = json::find(r, "retires"); a && a->is_array())
            for (const auto& v : *a)
                if (v.is_string()) out.push_back(v.get<std::string>());
        return out;
    }
    return db.runBatchedSyncEvents([&] { return supprimerEmplacementIci(db, id, branche); });
}

void retirerLigneEmplacement(IsarDatabaseService& db, const std::string& ligneId) {
    if (!db.hasDatabase()) {
        // A row's id is the article's and the location's: placed again and
        // taken out again later, it is a new action, under the caller's key.
        stockSurServeur(db, kOpRetirerLigneEmplacement, std::nullopt, Json{{"id", ligneId}});
        return;
    }
    db.runBatchedSyncEvents([&] { retirerLigneIci(db, ligneId); });
}

// The five operations share one module right. A handler signals the cached lists only after its
// write has returned, so a refusal leaves them alone. The declarations at the end name JSON keys
// through idArgument, which must match those written by the functions above.
void registerLieuxEcrituresLanOperations(LanOperationRegistry& registry) {
    const auto droit = LanOperationRight::module("entrepot_emplacement");
    registry.add(kOpCreerEntrepot, droit, operationDeLieu([](IsarDatabaseService& db, const Json& a) {
                     const Entrepot e = creerEntrepotIci(db, nouvelEntrepotDepuisJson(a));
                     signalerEntrepot(e);
                     return Json{{"entrepot", e.toJson()}};
                 }));
    registry.add(kOpSupprimerEntrepot, droit, operationDeLieu([](IsarDatabaseService& db, const Json& a) {
                     const std::string id = lieuId(a, "id");
                     supprimerEntrepotIci(db, id);
                     signalerEntrepot(std::nullopt, id);
                     return Json::object();
                 }));
    registry.add(kOpCreerEmplacement, droit, operationDeLieu([](IsarDatabaseService& db, const Json& a) {
                     const Emplacement e = creerEmplacementIci(db, nouvelEmplacementDepuisJson(a),
                                                               json::boolOr(a, "reprendreStocksDuParent", false));
                     signalerEmplacements(e);
                     return Json{{"emplacement", e.toJson()}};
                 }));
    registry.add(kOpSupprimerEmplacement, droit, operationDeLieu([](IsarDatabaseService& db, const Json& a) {
                     const auto retires = supprimerEmplacementIci(db, lieuId(a, "id"), json::boolOr(a, "branche", false));
                     signalerEmplacements(std::nullopt, retires);
                     Json liste = Json::array();
                     for (const auto& id : retires) liste.push_back(id);
                     return Json{{"retires", std::move(liste)}};
                 }));
    registry.add(kOpRetirerLigneEmplacement, droit, operationDeLieu([](IsarDatabaseService& db, const Json& a) {
                     // No signal follows: the lists updated above hold warehouses and locations,
                     // and removing a stock row changes neither.
                     retirerLigneIci(db, lieuId(a, "id"));
                     return Json::object();
                 }));
    // A new place never lands on a stored one; a removal names a stored one.
    lanRecordServerFields({.collection = "entrepots", .byOperation = {"createdAt", "updatedAt"},
                           .userFields = {"code"}});
    lanRecordServerFields({.collection = "emplacements", .byOperation = {"createdAt", "updatedAt"},
                           .userFields = {"code"}});
    lanOperationCreates(registry, kOpCreerEntrepot, {.collection = "entrepots", .idArgument = "id",
                                                     .exists = "Cet entrepôt existe déjà", .whenGiven = true});
    lanOperationCreates(registry, kOpCreerEmplacement, {.collection = "emplacements", .idArgument = "id",
                                                        .exists = "Cet emplacement existe déjà", .whenGiven = true});
    // creerEmplacementIci checks the parent location but not that the warehouse exists; for
    // requests from other machines, that condition is declared here.
    registry.actsOn(kOpCreerEmplacement, {.collection = "entrepots", .idArgument = "entrepotId",
                                          .missing = "Cet entrepôt a été supprimé entre-temps", .whenGiven = true});
    registry.actsOn(kOpSupprimerEntrepot,
                    {.collection = "entrepots", .idArgument = "id", .missing = "Entrepôt introuvable"});
    // supprimerEmplacementIci answers an unknown id with an empty list, so the message for a
    // missing location comes from this declaration.
    registry.actsOn(kOpSupprimerEmplacement,
                    {.collection = "emplacements", .idArgument = "id", .missing = "Emplacement introuvable"});
    registry.actsOn(kOpRetirerLigneEmplacement,
                    {.collection = "stock_emplacements", .idArgument = "id", .missing = "Ligne de stock introuvable"});
}

}  // namespace tavrin::stocks
