#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::personnel {

// The staff module's multi-document writes that a client machine has the
// server machine run once for its key: seeding the default departments
// and skills.
void registerPersonnelLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::personnel
