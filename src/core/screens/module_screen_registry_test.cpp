/*
 * Checks the registry on local instances, so no test sees the screens another one registered. The
 * cases cover unknown names, repeated creation, filtering of module items and rejected
 * registrations. The factories return plain labels in place of real screens.
 */
#include "core/screens/module_screen_registry.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <stdexcept>

namespace tavrin {
namespace {

TEST(ModuleScreenRegistry, AnUnregisteredNameGivesNothing) {
    ModuleScreenRegistry r;
    EXPECT_EQ(r.find("PosScreen"), nullptr);
    EXPECT_EQ(r.create("PosScreen", {}), nullptr);
    EXPECT_EQ(r.settingsModuleCode("PosScreen"), std::nullopt);
    EXPECT_FALSE(r.handlesEscape("PosScreen"));
}

TEST(ModuleScreenRegistry, EachOpeningBuildsAFreshScreenWithTheShellsAction) {
    ModuleScreenRegistry r;
    QStringList opened;
    r.add({.screenId = "TiersPayantsScreen",
           .factory = [](const OpenModuleAction& open) {
               auto* screen = new QLabel("tiers payants");
               // This label goes to the action, not to the caller of create, so the action has to
               // dispose of it.
               open(new QLabel("clients"), "Clients");  // the screen may open another module
               return screen;
           },
           .settingsModuleCode = "tiers_payants"});
    r.add({.screenId = "PosScreen",
           .factory = [](const OpenModuleAction&) { return new QLabel("pos"); },
           .settingsModuleCode = "pos",
           .handlesEscape = true});
    // Leaves the settings code empty and handlesEscape false, which makes settingsModuleCode
    // answer nullopt further down.
    r.add({.screenId = "ChatScreen", .factory = [](const OpenModuleAction&) { return new QLabel("chat"); }});

    const OpenModuleAction open = [&](QWidget* screen, const QString& title) {
        opened << title;
        // The action received the "Clients" label and nobody else holds it, so it is freed here.
        delete screen;
    };
    std::unique_ptr<QWidget> a(r.create("TiersPayantsScreen", open));
    std::unique_ptr<QWidget> b(r.create("TiersPayantsScreen", open));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // One title per create call: two screens built, two "Clients" recorded.
    EXPECT_EQ(opened, QStringList({"Clients", "Clients"}));

    EXPECT_EQ(r.settingsModuleCode("PosScreen"), "pos");
    EXPECT_TRUE(r.handlesEscape("PosScreen"));
    EXPECT_FALSE(r.handlesEscape("TiersPayantsScreen"));
    EXPECT_EQ(r.settingsModuleCode("ChatScreen"), std::nullopt);
}

TEST(ModuleScreenRegistry, ListsOnlyEntriesWhoseScreenIsRegistered) {
    ModuleScreenRegistry r;
    r.add({.screenId = "PosScreen", .factory = [](const OpenModuleAction&) { return new QLabel; }});
    // Of three items only "PosScreen" is registered, so one is left.
    const std::vector<ModuleItem> items{{.title = "Clients", .screenId = "ClientScreen"},
                                        {.title = "Point de Vente", .screenId = "PosScreen"},
                                        {.title = "Sans écran"}};
    const auto shown = r.registeredOnly(items);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Point de Vente");
}

TEST(ModuleScreenRegistry, RefusesADuplicateOrAnEmptyEntry) {
    ModuleScreenRegistry r;
    const ModuleScreenFactory f = [](const OpenModuleAction&) { return new QLabel; };
    r.add({.screenId = "PosScreen", .factory = f});
    // The three refusals are, in turn, a name already taken, a missing factory and a missing name.
    EXPECT_THROW(r.add({.screenId = "PosScreen", .factory = f}), std::logic_error);
    EXPECT_THROW(r.add({.screenId = "ClientScreen"}), std::logic_error);
    EXPECT_THROW(r.add({.factory = f}), std::logic_error);
    // A refused add leaves the map as it was, so only the first entry counts.
    EXPECT_EQ(r.size(), 1u);
}

}  // namespace
}  // namespace tavrin
