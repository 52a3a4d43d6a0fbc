#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::users {

// The one operation that applies a save made of patches for a client
// machine, all or none in the route's transaction, each patched record
// checked against the acting account's rights; a conflict is a refusal whose
// detail names the fields.
void registerRecordPatchLanOperation(LanOperationRegistry& registry);

}  // namespace tavrin::users
