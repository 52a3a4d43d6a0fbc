#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::devis {

// A quote typed on a client machine: numbered and stored with its proforma
// by the server, once for the action's key.
inline constexpr const char* kOpCreerDevis = "devis.creer";

void registerDevisCreationLanOperation(LanOperationRegistry& registry);

}  // namespace tavrin::devis
