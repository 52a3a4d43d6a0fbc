/*
 * Registers the CRM screens in a fresh registry and checks the settings module code found under
 * each screen name, then that a mixed list of module items is cut down to the registered ones.
 */
#include "features/crm/screens/crm_screens_registration.h"

#include <gtest/gtest.h>

#include "core/screens/module_screen_registry.h"

namespace tavrin::crm::crm_registration_testing {
namespace {

// The shells name the three screens, the calendar also for "Planning RDV".
TEST(CrmScreensRegistration, TheShellsFindBothScreensWithTheirSettings) {
    ModuleScreenRegistry registry;
    registerCrmScreens(registry);
    EXPECT_EQ(registry.settingsModuleCode("ProspectScreen"), std::optional<std::string>("crm_prospects"));
    EXPECT_EQ(registry.settingsModuleCode("CalendrierScreen"), std::optional<std::string>("crm_calendrier"));
    EXPECT_EQ(registry.settingsModuleCode("LeadScreen"), std::optional<std::string>("crm_leads"));
    EXPECT_EQ(registry.settingsModuleCode("TicketsScreen"), std::optional<std::string>("crm_tickets"));
    EXPECT_EQ(registry.settingsModuleCode("DashboardScreen"), std::optional<std::string>("crm_dashboard"));
    // One of these two items must be dropped. "LeadsScreen", with an s, is not the "LeadScreen"
    // looked up above, while "CalendrierScreen" was found.
    const std::vector<ModuleItem> items{ModuleItem{.screenId = "CalendrierScreen"}, ModuleItem{.screenId = "LeadsScreen"}};
    EXPECT_EQ(registry.registeredOnly(items).size(), 1u);
}

}  // namespace
}  // namespace tavrin::crm::crm_registration_testing
