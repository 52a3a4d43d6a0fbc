/*
 * Fills the registry with the CRM screens, pairing each screen id with a factory and a settings
 * module code. Registering builds no widget; a screen is constructed when its factory is called.
 */
#include "features/crm/screens/crm_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/crm/leads/screens/lead_screen.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/crm/screens/prospect_screen.h"
#include "features/crm/dashboard/screens/dashboard_screen.h"
#include "features/crm/tickets/screens/tickets_screen.h"

namespace tavrin::crm {

// The factories ignore the action they receive and return a new widget without a parent, so the
// caller has to take charge of it. CalendrierScreen is built with default arguments: its null
// services mean the process-wide ones, and no lead is attached.
void registerCrmScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "ProspectScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ProspectScreen; },
                  .settingsModuleCode = "crm_prospects"});
    registry.add({.screenId = "CalendrierScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new CalendrierScreen; },
                  .settingsModuleCode = "crm_calendrier"});
    registry.add({.screenId = "LeadScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new LeadScreen; },
                  .settingsModuleCode = "crm_leads"});
    registry.add({.screenId = "TicketsScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new TicketsScreen; },
                  .settingsModuleCode = "crm_tickets"});
    registry.add({.screenId = "DashboardScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new DashboardScreen; },
                  .settingsModuleCode = "crm_dashboard"});
}

}  // namespace tavrin::crm
