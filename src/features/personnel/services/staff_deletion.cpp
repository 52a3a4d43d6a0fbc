/*
 * Deletes one staff record by its positive identifier, straight in this machine's database when
 * there is one, otherwise as a keyed operation sent to the server. A constant descriptor for each
 * kind supplies the operation name, the deletion step and the texts, so a single path serves them
 * all. The registration walks the same descriptors to install the server's handlers, which end in
 * the same deletion step as the local path. Both ends agree on a JSON argument holding the id.
 */
#include "features/personnel/services/staff_deletion.h"

#include <stdexcept>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/services/lan_operations.h"
#include "features/personnel/services/personnel_lan_operations.h"

namespace tavrin::personnel {

void supprimerFiche(IsarDatabaseService& db, const StaffDeletionKind& kind, LanActionsParDocument& enAttente,
                    std::int64_t id) {
    // Zero and negative ids stop here, before a pending press is recorded or a database touched.
    if (id <= 0) throw std::runtime_error("Identifiant de suppression invalide");
    if (db.hasDatabase()) return kind.supprimer(db, id);
    // The pending press is filed by kind and id, as in "conge/12", so a press again on leave 12
    // finds its own entry while leave 13 and department 12 have others.
    enAttente.executer(std::string(kind.document) + "/" + std::to_string(id), {}, [&] {
        try {
            db.repository().runOperation(kind.operation, lanOperationKey(kind.operation), Json{{"id", id}});
        } catch (const LanOperationRefused& e) {
            // The refusal leaves as a plain runtime_error with its text, so a caller reads it like
            // the invalid identifier above.
            throw std::runtime_error(e.what());
        }
    });
}

const StaffDeletionKind& suppressionDepartement() {
    // A function-local static keeps one address for the whole run: the registered handlers hold
    // that pointer, and the leave's is compared by address below.
    static const StaffDeletionKind kind{"departement", kOpSupprimerDepartement, "supprimer_departement",
                                        [](IsarDatabaseService& db, std::int64_t id) { db.deleteDepartment(id); },
                                        "departments", "Ce département a été supprimé entre-temps"};
    return kind;
}

const StaffDeletionKind& suppressionPoste() {
    static const StaffDeletionKind kind{"poste", kOpSupprimerPoste, "supprimer_poste",
                                        [](IsarDatabaseService& db, std::int64_t id) { db.deletePoste(id); }, "postes",
                                        "Ce poste a été supprimé entre-temps"};
    return kind;
}

const StaffDeletionKind& suppressionPersonnel() {
    static const StaffDeletionKind kind{"personnel", kOpSupprimerPersonnel, "supprimer_personnel",
                                        [](IsarDatabaseService& db, std::int64_t id) { db.deletePersonnel(id); },
                                        "personnels", "Cet employé a été supprimé entre-temps"};
    return kind;
}

const StaffDeletionKind& suppressionConge() {
    static const StaffDeletionKind kind{"conge", kOpSupprimerConge, "supprimer_conge",
                                        [](IsarDatabaseService& db, std::int64_t id) { db.deleteConge(id); }, "conges",
                                        "Ce congé a été supprimé entre-temps"};
    return kind;
}

void ajouterSuppressionsPersonnel(LanOperationRegistry& registry) {
    for (const StaffDeletionKind* kind :
         {&suppressionDepartement(), &suppressionPoste(), &suppressionPersonnel(), &suppressionConge()}) {
        registry.add(kind->operation, LanOperationRight::feature("personnel", kind->feature),
                     [kind](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                         std::int64_t id = 0;
                         try {
                             // A missing "id" and one of the wrong JSON type both throw here, and
                             // both become the same refusal.
                             id = args.at("id").get<std::int64_t>();
                         } catch (const std::exception&) {
                             throw LanOperationRefused("Fiche à supprimer illisible");
                         }
                         if (id <= 0) throw LanOperationRefused("Identifiant de suppression invalide");
                         kind->supprimer(db, id);
                         return Json{{"id", id}};
                     });
        LanOperationRecord fiche{.collection = kind->collection, .idArgument = "id", .missing = kind->absent};
        // The leaves page offers the deletion of a leave still running or to come.
        if (kind == &suppressionConge()) {
            // The stored "statut" must be "actif", or the server answers with the text below.
            fiche.stateField = "statut";
            fiche.states = {"actif"};
            fiche.wrongState = "Un congé terminé ou annulé ne peut pas être supprimé";
        }
        // Each turn builds its own fiche, so the leave's state rule does not reach the other
        // kinds.
        registry.actsOn(kind->operation, std::move(fiche));
    }
}

}  // namespace tavrin::personnel
