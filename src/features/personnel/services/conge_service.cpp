/*
 * Keeps a mutex-guarded list of leaves in step with the database: each change is written first,
 * and the list takes the result only once that write has returned. Ending and cancelling have two
 * routes: with a database on this machine, the stored leave is read again and changed inside one
 * batch; otherwise a keyed operation is sent through the repository and its answer parsed. Loading
 * reads everything, ends what has expired, then swaps the new list in.
 */
#include "features/personnel/services/conge_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/services/staff_record_patch.h"

namespace tavrin::personnel {

void CongeService::loadConges() {
    std::vector<Conge> fresh;
    try {
        fresh = terminerCongesExpires(db_.getConges());
    } catch (const std::exception&) {
        fresh.clear();
    }
    // The reading and the endings ran without the lock, so other threads could still read the
    // previous list; it is held only for the swap.
    std::lock_guard lock(mutex_);
    conges_ = std::move(fresh);
}

std::vector<Conge> CongeService::terminerCongesExpires(std::vector<Conge> list) {
    for (auto& c : list) {
        if (c.statut != StatutConge::actif) continue;
        // The machine's clock, read for each leave: a long list crossing
        // midnight ends what has ended by the time it is reached.
        if (!c.dateFin.isBefore(DateTime::now())) continue;
        // The entry takes the leave as stored, which may differ from the one read: if it was
        // cancelled in between, it comes back cancelled. An exception here stops the loop, so the
        // leaves after it are not ended.
        c = terminerConge(c.id);
    }
    return list;
}

// Reads the leave again by id instead of trusting the caller's copy, so that the decision and the
// write rest on the same stored state. A leave that needs no ending is returned unchanged, without
// a write.
Conge CongeService::terminerCongeIci(IsarDatabaseService& db, std::int64_t id, const DateTime& maintenant) {
    std::optional<Conge> stocke;
    for (auto& c : db.getConges())
        if (c.id == id) stocke = std::move(c);
    if (!stocke) throw std::runtime_error("Ce congé a été supprimé entre-temps");
    // Only a leave still active and over by this machine's clock ends: one
    // cancelled meanwhile stays cancelled.
    if (stocke->statut != StatutConge::actif || !stocke->dateFin.isBefore(maintenant)) return *stocke;
    const Conge ended = stocke->copyWith({.statut = StatutConge::termine});
    db.updateConge(ended);
    return ended;
}

Conge CongeService::terminerConge(std::int64_t id) {
    if (db_.hasDatabase())
        return db_.runBatchedSyncEvents([&] { return terminerCongeIci(db_, id, DateTime::now()); });
    try {
        return Conge::fromJson(
            db_.repository().runOperation(kOpTerminerConge, lanOperationKey(kOpTerminerConge), Json{{"congeId", id}})
                .at("conge"));
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
}

std::vector<Conge> CongeService::conges() const {
    std::lock_guard lock(mutex_);
    return conges_;
}

// Evaluated against the present at each call, so the count can change as time passes without a
// reload.
std::int64_t CongeService::congesEnCours() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(), [](const Conge& c) { return c.estEnCours(); });
}

std::int64_t CongeService::totalConges() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(conges_.size());
}

std::int64_t CongeService::congesTermines() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(),
                         [](const Conge& c) { return c.statut == StatutConge::termine; });
}

std::int64_t CongeService::congesPlanifies() const {
    std::lock_guard lock(mutex_);
    return std::count_if(conges_.begin(), conges_.end(), [](const Conge& c) { return c.estPlanifie(); });
}

// Returns a copy made under the lock, so it stays valid when the list is replaced but does not
// follow later changes.
std::optional<Conge> CongeService::getCongeById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : conges_)
        if (c.id == id) return c;
    return std::nullopt;
}

std::vector<Conge> CongeService::getCongesForPersonnel(std::int64_t personnelId) const {
    std::vector<Conge> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : conges_)
            if (c.personnelId == personnelId) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Conge& a, const Conge& b) { return a.dateDebut.isAfter(b.dateDebut); });
    return out;
}

Conge CongeService::addConge(const Conge& c) {
    // A pending creation used for this one call: adding the same leave twice through this overload
    // makes two separate creations.
    CreationEnAttente une;
    return addConge(c, une);
}

Conge CongeService::addConge(const Conge& c, CreationEnAttente& creation) {
    return creerFicheEnAttente<Conge>(
        db_, creationConge(), creation, [&](std::int64_t id) { return c.copyWith({.id = id}); },
        [&](const Conge& stored) {
            std::lock_guard lock(mutex_);
            conges_.push_back(stored);
        });
}

// Takes the lock itself, so a caller must not already hold it: the mutex is not recursive. An id
// that is not loaded changes nothing; it is not appended.
void CongeService::remplacer(const Conge& c) {
    std::lock_guard lock(mutex_);
    for (auto& entry : conges_)
        if (entry.id == c.id) entry = c;
}

Conge CongeService::modifierConge(const Conge& base, const Conge& edite) {
    // Throws on a conflict or a missing leave, in which case the line below is not reached and the
    // loaded leave stays as it was.
    const Conge ecrit = patcherFiche(db_, patch_collections::kConges, base, edite);
    remplacer(ecrit);
    return ecrit;
}

void CongeService::deleteConge(std::int64_t id) {
    // Done before the lock is taken, so a slow deletion does not block readers, and one that
    // throws leaves the list whole.
    supprimerFiche(db_, suppressionConge(), *suppressions_, id);
    std::lock_guard lock(mutex_);
    std::erase_if(conges_, [&](const Conge& c) { return c.id == id; });
}

Conge CongeService::annulerCongeIci(IsarDatabaseService& db, std::int64_t id) {
    std::optional<Conge> stocke;
    for (auto& c : db.getConges())
        if (c.id == id) stocke = std::move(c);
    if (!stocke) throw std::runtime_error("Ce congé a été supprimé entre-temps");
    // Each closed status has its own message; only the stored status is looked at, not the dates.
    if (stocke->statut == StatutConge::annule) throw std::runtime_error("Ce congé est déjà annulé");
    if (stocke->statut == StatutConge::termine)
        throw std::runtime_error("Ce congé est terminé : il ne peut plus être annulé");
    const Conge annule = stocke->copyWith({.statut = StatutConge::annule});
    db.updateConge(annule);
    return annule;
}

Conge CongeService::annulerConge(std::int64_t id) {
    Conge annule;
    if (!db_.hasDatabase()) {
        try {
            annule = Conge::fromJson(
                db_.repository().runOperation(kOpAnnulerConge, lanOperationKey(kOpAnnulerConge), Json{{"congeId", id}})
                    .at("conge"));
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    } else {
        annule = db_.runBatchedSyncEvents([&] { return annulerCongeIci(db_, id); });
    }
    // Both routes meet here with the leave as stored; if either threw, the list has not been
    // touched.
    remplacer(annule);
    return annule;
}

// Works from the loaded leave, not the stored one: an id missing from the list returns silently
// without any write.
void CongeService::marquerNotificationEnvoyee(std::int64_t id, const std::string& channel) {
    const auto c = getCongeById(id);
    if (!c) return;
    // Turns an empty optional into a default Json, so a leave never notified gives an "avant"
    // without a value and, for example, "email" as its "apres".
    const auto valeur = [](const auto& v) { return v ? json::value(*v) : Json(); };
    RecordPatch patch{.collection = patch_collections::kConges, .id = std::to_string(id)};
    patch.champs["notificationEnvoyee"] = Json{{"avant", c->notificationEnvoyee}, {"apres", true}};
    patch.champs["notificationChannel"] = Json{{"avant", valeur(c->notificationChannel)}, {"apres", channel}};
    patch.champs["notificationDate"] =
        Json{{"avant", valeur(c->notificationDate)}, {"apres", json::value(MongoSyncService::now())}};
    const auto ecrits = appliquerModifications(db_, {patch});
    // The list follows the record the patch returned; with nothing returned, it is left alone.
    if (!ecrits.empty()) remplacer(Conge::fromJson(ecrits.front()));
}

}  // namespace tavrin::personnel
