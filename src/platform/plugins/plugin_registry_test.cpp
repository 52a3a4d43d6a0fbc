/*
 * Checks the registry on a private instance and the plugins accessors on the process-wide one. The
 * accessor test empties the global registry before, between and after its steps, because
 * registrations there would carry over to whatever runs next in the process.
 */
#include "platform/plugins/plugin_registry.h"

#include <gtest/gtest.h>

#include "platform/plugins/plugins.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

struct RegistryTestGreeter {
    virtual ~RegistryTestGreeter() = default;
    virtual std::string hello() const = 0;
};

struct RegistryTestFrench : RegistryTestGreeter {
    std::string hello() const override { return "bonjour"; }
};

struct RegistryTestEnglish : RegistryTestGreeter {
    std::string hello() const override { return "hello"; }
};

TEST(PluginRegistry, KeepsRegistrationOrderAndFindsServicesByInterface) {
    PluginRegistry registry;
    EXPECT_EQ(registry.find<RegistryTestGreeter>(), nullptr);
    auto a = registry.registrarForPlugin("FrenchPlugin");
    // The interface is named explicitly. Left to deduction, the service would be filed under
    // RegistryTestFrench and a search for RegistryTestGreeter would not find it.
    a.publish<RegistryTestGreeter>(std::make_shared<RegistryTestFrench>());
    // Asking for a registrar is enough to record the name, even when nothing is published.
    registry.registrarForPlugin("OtherPlugin");
    ASSERT_NE(registry.find<RegistryTestGreeter>(), nullptr);
    EXPECT_EQ(registry.find<RegistryTestGreeter>()->hello(), "bonjour");

    // Registering a plug-in again replaces its service but keeps its place.
    auto again = registry.registrarForPlugin("FrenchPlugin");
    again.publish<RegistryTestGreeter>(std::make_shared<RegistryTestEnglish>());
    EXPECT_EQ(registry.find<RegistryTestGreeter>()->hello(), "hello");
    // FrenchPlugin stays first although its service is now the newest.
    EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"FrenchPlugin", "OtherPlugin"}));
    EXPECT_TRUE(registry.hasPlugin("OtherPlugin"));

    registry.clear();
    EXPECT_TRUE(registry.pluginNames().empty());
    EXPECT_EQ(registry.find<RegistryTestGreeter>(), nullptr);
}

TEST(PluginAccessors, UseTheRegisteredServiceElseOneSharedDefault) {
    PluginRegistry& global = PluginRegistry::global();
    global.clear();
    UrlLauncher& byDefault = plugins::urlLauncher();
    // Compares addresses, not contents: both calls must return the same object.
    EXPECT_EQ(&byDefault, &plugins::urlLauncher()) << "the default is made once";

    testing::TempDir dir;
    auto mine = std::make_shared<Preferences>(dir.file("mine.json"));
    auto r = global.registrarForPlugin("PreferencesPlugin");
    // Preferences is its own interface, so the deduced type is the one the accessor looks up.
    r.publish(mine);
    EXPECT_EQ(&plugins::preferences(), mine.get());

    // The host's registration publishes the very instance the accessor made
    // by default, so a file never has two owners.
    global.clear();
    // With the registry empty again, this is the default object and not the one published above,
    // which clear() dropped from the registry.
    Preferences& lazily = plugins::preferences();
    auto host = global.registrarForPlugin("PreferencesPlugin");
    plugins::registerPreferences(host);
    EXPECT_EQ(&plugins::preferences(), &lazily);
    global.clear();
}

}  // namespace
}  // namespace tavrin
