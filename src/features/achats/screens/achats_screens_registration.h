#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::achats {

// The purchasing desk under "AchatScreen" (settings module "achat"), and the
// print of a purchase order from the requisition detail's follow-up card.
void registerAchatsScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::achats
