/*
 * Registers the screens in a fresh registry and reads back the entry's Escape flag and settings
 * module, with no counter built, as the factory is not called.
 */
#include <gtest/gtest.h>

#include "core/screens/module_screen_registry.h"
#include "features/ventes/screens/pos_screen_registration.h"

namespace tavrin::testing {
namespace {

TEST(PosScreenRegistration, TheCounterReadsEscapeItself) {
    ModuleScreenRegistry registry;
    ventes::pos::registerPosScreens(registry);
    ASSERT_TRUE(registry.contains("PosScreen"));
    EXPECT_TRUE(registry.handlesEscape("PosScreen"));
    EXPECT_EQ(registry.settingsModuleCode("PosScreen"), std::optional<std::string>("pos"));
}

}  // namespace
}  // namespace tavrin::testing
