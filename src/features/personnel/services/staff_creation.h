#pragma once

// The creation of a staff record (a department, a position, a member, a
// leave): its identifier is drawn once per user action and the record is
// stored under it where it is kept (the server's keyed operation on a client
// machine), so that a press again after a lost answer finds the record the
// first press stored and answers it, never a second one.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/personnel/models/conge.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/poste.h"

namespace tavrin::personnel {

// One creation a dialog runs, which the user may press again after a failure
// (a lost answer, a refusal he then corrects): the identifier drawn at the
// first press and the action's key are kept until a press goes through. A
// press again whose fields changed after the first press went through unheard
// is told that the first values were stored (LanOperationAppliedOtherwise).
// A new dialog is a new creation.
class CreationEnAttente {
public:
    // Runs creer with the kept identifier (drawn by tirer at the first press)
    // under the action's key; what creer throws reaches the caller and keeps both.
    template <class R>
    R executer(const std::function<std::int64_t()>& tirer, const std::function<R(std::int64_t)>& creer) {
        const std::lock_guard unSeul(enCours_);
        if (!id_) id_ = tirer();
        const std::int64_t id = *id_;
        R cree;
        try {
            action_.executer({"creation/" + std::to_string(id)}, [&] { cree = creer(id); });
        } catch (const LanOperationAppliedOtherwise&) {
            // The first press stored the record with its own values: this
            // creation is done, and the next press is a new one.
            id_.reset();
            throw;
        }
        id_.reset();
        return cree;
    }

private:
    std::mutex enCours_;
    std::optional<std::int64_t> id_;
    LanActionEnAttente action_;
};

// How one kind of staff record is created: its server operation, the field
// carrying the record in the arguments and the answer, and the database steps.
template <class R>
struct StaffCreationKind {
    const char* collection;  // its identifiers' counter
    const char* operation;
    const char* champ;
    std::vector<R> (*lire)(IsarDatabaseService& db);
    void (*ajouter)(IsarDatabaseService& db, const R& fiche);
    // What the storing machine sets itself (its clock's creation date, a
    // leave's first status), never taken from the asking machine.
    R (*completer)(const R& fiche);
};

// The record under its identifier on this machine's database, in one
// transaction: the one already stored under it when there is one (the
// action's first press went through), else the record completed and added.
template <class R>
R creerFicheIci(IsarDatabaseService& db, const StaffCreationKind<R>& kind, const R& fiche) {
    if (fiche.id <= 0) throw std::runtime_error("Identifiant de création invalide");
    return db.runBatchedSyncEvents([&] {
        for (auto& stocke : kind.lire(db))
            if (stocke.id == fiche.id) return stocke;
        const R complete = kind.completer(fiche);
        kind.ajouter(db, complete);
        return complete;
    });
}

// The record stored as above, by the server's operation under the action's
// key on a client machine; a refusal reaches the caller with its French text.
template <class R>
R creerFiche(IsarDatabaseService& db, const StaffCreationKind<R>& kind, const R& fiche) {
    if (db.hasDatabase()) return creerFicheIci(db, kind, fiche);
    try {
        const Json answer =
            db.repository().runOperation(kind.operation, lanOperationKey(kind.operation), Json{{kind.champ, fiche.toJson()}});
        return R::fromJson(answer.at(kind.champ));
    } catch (const LanOperationAppliedOtherwise&) {
        throw;
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
}

// The pending creation's press: the record fiche builds under the kept
// identifier (drawn from the database at the first press), stored as above
// and handed to garder; when the server answers that the first press stored
// it with other values, garder gets the record as stored before the caller
// hears it.
template <class R>
R creerFicheEnAttente(IsarDatabaseService& db, const StaffCreationKind<R>& kind, CreationEnAttente& creation,
                      const std::function<R(std::int64_t id)>& fiche, const std::function<void(const R&)>& garder) {
    R stocke;
    try {
        stocke = creation.executer<R>([&] { return db.nextIntegerId(kind.collection); },
                                      [&](std::int64_t id) { return creerFiche(db, kind, fiche(id)); });
    } catch (const LanOperationAppliedOtherwise& e) {
        std::optional<R> premiere;
        try {
            premiere = R::fromJson(e.firstResult().at(kind.champ));
        } catch (const std::exception&) {
            // An unreadable first result: the caller's reload shows the record.
        }
        if (premiere) garder(*premiere);
        throw;
    }
    garder(stocke);
    return stocke;
}

// The server's side of creerFiche: the record read from the arguments,
// stored by creerFicheIci; an unreadable one or a bad identifier is refused.
template <class R>
Json creerFicheDemandee(IsarDatabaseService& db, const StaffCreationKind<R>& kind, const Json& args) {
    R fiche;
    try {
        fiche = R::fromJson(args.at(kind.champ));
    } catch (const std::exception&) {
        throw LanOperationRefused("Fiche à créer illisible");
    }
    try {
        return Json{{kind.champ, creerFicheIci(db, kind, fiche).toJson()}};
    } catch (const std::runtime_error& e) {
        throw LanOperationRefused(e.what());
    }
}

// The four kinds a client machine creates through the server.
const StaffCreationKind<Department>& creationDepartement();
const StaffCreationKind<Poste>& creationPoste();
const StaffCreationKind<Personnel>& creationPersonnel();
const StaffCreationKind<Conge>& creationConge();

}  // namespace tavrin::personnel
