#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::crm {

// The prospect's conversion into a client, which a client machine has the
// server machine run once for its key (the database service asks for it
// under this name).
inline constexpr const char* kOpConvertProspectToClient = "convertProspectToClient";

void registerCrmLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::crm
