#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::personnel {

// A leave's cancellation, read and written as stored on the server machine:
// {"congeId"}, answered {"conge"}.
inline constexpr const char* kOpAnnulerConge = "personnel.annulerConge";
// A leave's ending once over, by the server machine's clock: {"congeId"},
// answered {"conge"} as it stands. Asked by whoever views the leaves.
inline constexpr const char* kOpTerminerConge = "personnel.terminerConge";

// The staff module's multi-document writes that a client machine has the
// server machine run once for its key: seeding the default departments
// and skills.
void registerPersonnelLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::personnel
