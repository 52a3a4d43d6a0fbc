#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::crm {

// The CRM's screens in the shells: "ProspectScreen" (the prospect directory)
// and "CalendrierScreen" (the activity calendar, also the shells' "Planning RDV")
// and "LeadScreen" (the sales pipeline).
void registerCrmScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::crm
