#pragma once

// The deletion of a staff record (a department, a position, a member, a
// leave) by its identifier: on a client machine the server's keyed operation,
// each record's key kept from one press to the next until one goes through,
// so that a press again after a lost answer meets the first deletion's
// success and deletes nothing else.

#include <cstdint>
#include <memory>

#include "core/repository/lan_operation_key.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::personnel {

// How one kind of staff record is deleted: its server operation, the right
// it takes, the database step, and the collection the server reads it from.
struct StaffDeletionKind {
    const char* document;  // the pending press's prefix ("departement")
    const char* operation;
    const char* feature;
    void (*supprimer)(IsarDatabaseService& db, std::int64_t id);
    const char* collection;  // as the document route names it ("departments")
    const char* absent;      // the server's refusal of a record no longer stored
};

// The presses a service's deletions wait on, one per record, shared by the
// copies of the service.
using SuppressionsEnAttente = std::shared_ptr<LanActionsParDocument>;
inline SuppressionsEnAttente nouvellesSuppressions() { return std::make_shared<LanActionsParDocument>(); }

// The record gone from this machine's database, or from the server's under
// the record's pending key on a client machine. On the server machine a
// record already gone leaves nothing to delete; the server refuses a client
// machine's new press on a record it no longer stores (another machine
// deleted it), and the refusal reaches the caller with its French text.
void supprimerFiche(IsarDatabaseService& db, const StaffDeletionKind& kind, LanActionsParDocument& enAttente,
                    std::int64_t id);

// The four kinds a client machine deletes through the server.
const StaffDeletionKind& suppressionDepartement();
const StaffDeletionKind& suppressionPoste();
const StaffDeletionKind& suppressionPersonnel();
const StaffDeletionKind& suppressionConge();

// The server's side: {"id"}, answered {"id"}; a bad identifier, a record not
// stored and a leave that is over or cancelled are refused.
void ajouterSuppressionsPersonnel(LanOperationRegistry& registry);

}  // namespace tavrin::personnel
