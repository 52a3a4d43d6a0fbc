/*
 * Describes the four kinds of staff record to the templates that create them: the name of the
 * identifiers' counter, the server operation, the JSON field and the database steps. The same
 * description serves the client machine that asks and the machine that stores. The completing step
 * runs only when no record is stored under the identifier yet, so a press again keeps the first
 * creation date.
 */
#include "features/personnel/services/staff_creation.h"

#include "core/services/mongo_sync_service.h"
#include "features/personnel/services/personnel_lan_operations.h"

namespace tavrin::personnel {

// Built at the first call and kept until the program ends, so callers may hold the reference.
const StaffCreationKind<Department>& creationDepartement() {
    static const StaffCreationKind<Department> kind{
        .collection = "departments",
        .operation = kOpCreerDepartement,
        .champ = "departement",
        .lire = [](IsarDatabaseService& db) { return db.getDepartments(); },
        .ajouter = [](IsarDatabaseService& db, const Department& d) { db.addDepartment(d); },
        .completer = [](const Department& d) { return d.copyWith({.dateCreation = MongoSyncService::now()}); }};
    return kind;
}

const StaffCreationKind<Poste>& creationPoste() {
    static const StaffCreationKind<Poste> kind{
        .collection = "postes",
        .operation = kOpCreerPoste,
        .champ = "poste",
        .lire = [](IsarDatabaseService& db) { return db.getPostes(); },
        .ajouter = [](IsarDatabaseService& db, const Poste& p) { db.addPoste(p); },
        .completer = [](const Poste& p) { return p.copyWith({.dateCreation = MongoSyncService::now()}); }};
    return kind;
}

// A member is stored as received: this kind has nothing for the storing machine to set.
const StaffCreationKind<Personnel>& creationPersonnel() {
    static const StaffCreationKind<Personnel> kind{
        .collection = "personnels",
        .operation = kOpCreerPersonnel,
        .champ = "personnel",
        .lire = [](IsarDatabaseService& db) { return db.getPersonnels(); },
        .ajouter = [](IsarDatabaseService& db, const Personnel& p) { db.addPersonnel(p); },
        .completer = [](const Personnel& p) { return p; }};
    return kind;
}

const StaffCreationKind<Conge>& creationConge() {
    static const StaffCreationKind<Conge> kind{
        .collection = "conges",
        .operation = kOpCreerConge,
        .champ = "conge",
        .lire = [](IsarDatabaseService& db) { return db.getConges(); },
        .ajouter = [](IsarDatabaseService& db, const Conge& c) { db.addConge(c); },
        // A new leave is active whatever the asking machine said; its notice,
        // when it went out with it, went out when it is stored.
        .completer = [](const Conge& c) {
            // Read once, so that a notice sent with the leave bears exactly the creation date.
            // Without one, a notification date sent by the asking machine is dropped.
            const DateTime now = MongoSyncService::now();
            Conge n = c.copyWith({.statut = StatutConge::actif, .dateCreation = now});
            n.notificationDate = n.notificationEnvoyee ? std::optional<DateTime>(now) : std::nullopt;
            return n;
        }};
    return kind;
}

}  // namespace tavrin::personnel
