/*
 * Checks the navigation table, its filtering, the labels and the quick-access list, mostly by
 * running filteredSideCategories with chosen users, settings and registries. The helpers build
 * those inputs: registryOf makes a registry from screen ids, everyScreen collects the ids the
 * table uses, and member makes a user with given rights. shape flattens a result to one line, so a
 * whole side bar can be compared as text. The preference test works on a file in a temporary
 * directory.
 */
#include "features/home/widgets/erp_navigation.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <set>

#include "core/screens/module_screen_registry.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::home {
namespace {

using parametres::ParametresModules;
using users::PermissionMap;
using users::User;

// The filter only asks whether an id is registered, so the factories are placeholders that these
// tests do not call.
ModuleScreenRegistry registryOf(const std::set<std::string>& screens) {
    ModuleScreenRegistry registry;
    for (const auto& id : screens)
        registry.add({.screenId = id, .factory = [](const OpenModuleAction&) { return new QWidget; }});
    return registry;
}

// The set folds shared ids together: the 27 modules use 25 screens, because CalendrierScreen and
// MessagerieScreen each serve two.
std::set<std::string> everyScreen() {
    std::set<std::string> all;
    for (const auto& c : sideCategories())
        for (const auto& m : c.modules) all.insert(m.screenId);
    return all;
}

// "CRM: Clients, Tiers payants | Ventes: Point de Vente"
std::string shape(const std::vector<SideCategory>& categories) {
    std::string out;
    for (const auto& c : categories) {
        if (!out.empty()) out += " | ";
        out += c.title + ":";
        // The first title follows the colon after a space, the later ones after a comma.
        for (std::size_t i = 0; i < c.modules.size(); ++i) out += (i ? ", " : " ") + c.modules[i].title;
    }
    return out;
}

// Leaves isAdmin at its default, so what this user may open comes from the rights map alone.
User member(PermissionMap rights) { return User{.id = "u-1", .firstName = "Léa", .directPermissions = std::move(rights)}; }

// Comparing the size of the code set with the module count is what proves the codes distinct: a
// repeated code would leave the set smaller than 27. The indexed checks also pin the place of two
// entries.
TEST(ErpNavigationTest, TheTableHoldsSevenCategoriesAndTwentySevenDistinctCodes) {
    const auto table = sideCategories();
    // An assertion that stops the test, since the table is indexed further down.
    ASSERT_EQ(table.size(), 7u);
    std::set<std::string> codes;
    std::size_t modules = 0;
    for (const auto& c : table) {
        modules += c.modules.size();
        for (const auto& m : c.modules) codes.insert(m.moduleCode);
    }
    EXPECT_EQ(modules, 27u);
    EXPECT_EQ(codes.size(), 27u);
    EXPECT_EQ(table[5].title, "RH");
    EXPECT_EQ(table[0].modules[0].moduleCode, "crm_clients");
    EXPECT_EQ(table[0].modules[0].title, "Clients");
}

TEST(ErpNavigationTest, FilteringFollowsRightsSettingsAndRegisteredScreens) {
    const auto all = registryOf(everyScreen());
    // The two settings take different routes to the same counts. One hides the three sales modules
    // by code, which empties their category; the other hides the category by title. Both leave 6
    // categories and 27 - 3 = 24 modules.
    ParametresModules hideSales;
    hideSales.hiddenModuleCodes = {"pos", "plan_salle", "facturation_devis"};
    ParametresModules hideSalesCategory;
    hideSalesCategory.hiddenCategories = {"Ventes"};
    const User admin{.id = "a", .isAdmin = true};

    struct Case {
        const char* name;
        std::optional<User> user;
        std::optional<ParametresModules> settings;
        std::set<std::string> registered;
        std::string expected;  // empty: compare counts only
        std::size_t categories;
        std::size_t modules;
    };
    // Rights need not match codes one to one: "clients" opens two modules, and "pos" also opens
    // plan_salle. An empty feature list counts as no right. The CalendrierScreen row shows one
    // registered screen bringing up an entry in two categories.
    const std::vector<Case> cases = {
        {"no user", std::nullopt, std::nullopt, everyScreen(), "", 0, 0},
        {"administrator", admin, std::nullopt, everyScreen(), "", 7, 27},
        {"clients rights open the client list and the payer organisations",
         member({{"clients", {"consulter"}}}), std::nullopt, everyScreen(), "CRM: Clients, Tiers payants", 1, 2},
        {"crm_clients rights do not", member({{"crm_clients", {"consulter"}}}), std::nullopt, everyScreen(),
         "CRM: Clients", 1, 1},
        {"an empty feature list grants nothing", member({{"pos", {}}}), std::nullopt, everyScreen(), "", 0, 0},
        {"point of sale only: the counter and its room plan", member({{"pos", {"vendre"}}}), std::nullopt,
         everyScreen(), "Ventes: Point de Vente, Plan de salle", 1, 2},
        {"three hidden codes drop their category", admin, hideSales, everyScreen(), "", 6, 24},
        {"a hidden category is gone even for an administrator", admin, hideSalesCategory, everyScreen(), "", 6, 24},
        {"only registered screens", admin, std::nullopt, {"PosScreen", "ClientScreen", "TpeScreen"},
         "CRM: Clients | Ventes: Point de Vente | Paiements: TavrinTPE", 3, 3},
        {"one screen, two codes", admin, std::nullopt, {"CalendrierScreen"},
         "CRM: Calendrier | Productivité: Planning RDV", 2, 2},
        {"nothing registered", admin, std::nullopt, {}, "", 0, 0},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message; without it, a failure inside the loop would not
        // tell which row broke.
        SCOPED_TRACE(c.name);
        const auto registry = registryOf(c.registered);
        const auto visible = filteredSideCategories(c.user, c.settings, {}, registry);
        std::size_t modules = 0;
        for (const auto& cat : visible) modules += cat.modules.size();
        EXPECT_EQ(visible.size(), c.categories);
        EXPECT_EQ(modules, c.modules);
        if (!c.expected.empty()) {
            EXPECT_EQ(shape(visible), c.expected);
        }
        for (const auto& cat : visible) EXPECT_FALSE(cat.modules.empty());
    }
    // The module-active flags play no part.
    ParametresModules inactive = ParametresModules::defaut();
    // With every active flag off, the administrator still gets all seven categories, so only the
    // hidden lists of the settings matter to the filter.
    for (auto& m : inactive.modules) m.active = false;
    EXPECT_EQ(filteredSideCategories(admin, inactive, {}, all).size(), 7u);
}

TEST(ErpNavigationTest, LabelsReplaceOnlyNonEmptyTitlesAndDescriptions) {
    // Three kinds of entry: an empty title beside a real description, a title alone, and a key
    // that the side bar does not read.
    const ModuleLabelMap labels = {{"pos", {{"title", ""}, {"desc", "Encaissement rapide"}}},
                                   {"stocks", {{"title", "Magasin"}}},
                                   {"catalogue", {{"singular", "Produit"}}}};
    const auto registry = registryOf(everyScreen());
    const auto visible = filteredSideCategories(User{.isAdmin = true}, std::nullopt, labels, registry);
    // An unknown code gives a default item, so a module missing from the list shows up as a failed
    // text comparison.
    auto find = [&](const std::string& code) {
        for (const auto& c : visible)
            for (const auto& m : c.modules)
                if (m.moduleCode == code) return m;
        return ModuleItem{};
    };
    EXPECT_EQ(find("pos").title, "Point de Vente");
    EXPECT_EQ(find("pos").description, "Encaissement rapide");
    EXPECT_EQ(find("stocks").title, "Magasin");
    EXPECT_EQ(find("stocks").description, "Gestion des inventaires");
    EXPECT_EQ(find("catalogue").title, "Catalogue");
    EXPECT_EQ(find("stocks").screenId, "StockScreen");
    // Quick access carries the labels, since it comes from the filtered list.
    EXPECT_EQ(quickAccessItems(visible, {"stocks"}).at(0).title, "Magasin");
}

// Of the five codes asked for, "inconnu" is in no category, "crm_clients" has its screen but not
// the right, and "tpe" has neither. That leaves stocks and pos.
TEST(ErpNavigationTest, QuickAccessFollowsTheSetOrderAndSkipsWhatIsNotVisible) {
    const auto registry = registryOf({"PosScreen", "StockScreen", "CatalogueScreen", "ClientScreen"});
    const auto visible =
        filteredSideCategories(member({{"pos", {"vendre"}}, {"stocks", {"consulter"}}, {"catalogue", {"consulter"}}}),
                               std::nullopt, {}, registry);
    const auto items = quickAccessItems(visible, {"stocks", "inconnu", "crm_clients", "pos", "tpe"});
    // Stops the test on a wrong size, because both items are indexed next.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].moduleCode, "stocks");  // set order, not side-bar order
    EXPECT_EQ(items[1].moduleCode, "pos");
    EXPECT_TRUE(quickAccessItems(visible, {}).empty());
    EXPECT_TRUE(quickAccessItems({}, QuickAccessCodes::defaults()).empty());
}

TEST(ErpNavigationTest, QuickAccessPreferenceAbsentEmptyAndOrderAfterToggling) {
    tavrin::testing::TempDir dir;
    Preferences prefs(dir.file("preferences.json"));
    EXPECT_EQ(QuickAccessCodes::load(prefs).codes(),
              (std::vector<std::string>{"crm_clients", "catalogue", "pos", "stocks", "tiers_payants"}));

    // Writes an empty list under the key, which load must tell apart from the missing key tested
    // just before.
    prefs.setStringList(QuickAccessCodes::kPreference, {});
    EXPECT_TRUE(QuickAccessCodes::load(prefs).codes().empty()) << "a stored empty list stays empty";

    // Written straight to the preferences, since a QuickAccessCodes object could not hold the
    // repeat.
    prefs.setStringList(QuickAccessCodes::kPreference, {"pos", "stocks", "pos"});
    auto codes = QuickAccessCodes::load(prefs);
    EXPECT_EQ(codes.codes(), (std::vector<std::string>{"pos", "stocks"})) << "a repeated code counts once";
    // From {pos, stocks}: adding catalogue gives {pos, stocks, catalogue}, removing pos gives
    // {stocks, catalogue}, and adding it again puts it last.
    codes.toggle("catalogue");
    codes.toggle("pos");
    codes.toggle("pos");
    EXPECT_EQ(codes.codes(), (std::vector<std::string>{"stocks", "catalogue", "pos"}));
    codes.save(prefs);
    // A second Preferences object on the same file shows that save reached the file and not just
    // the first object's memory.
    Preferences reread(dir.file("preferences.json"));
    EXPECT_EQ(QuickAccessCodes::load(reread).codes(), codes.codes());
}

// "analytiques" is not in the side-bar table, so the administrator's pass does not depend on it.
// The last two lines show limits: an empty plan_salle list does not open pos, and crm_clients does
// not open tiers_payants although "clients" does.
TEST(ErpNavigationTest, AccessRuleInOrder) {
    EXPECT_FALSE(userCanAccessModule(std::nullopt, "pos"));
    EXPECT_TRUE(userCanAccessModule(User{.isAdmin = true}, "analytiques"));
    EXPECT_TRUE(userCanAccessModule(member({{"tiers_payants", {"consulter"}}}), "tiers_payants"));
    EXPECT_TRUE(userCanAccessModule(member({{"clients", {"consulter"}}}), "tiers_payants"));
    EXPECT_TRUE(userCanAccessModule(member({{"clients", {"consulter"}}}), "crm_clients"));
    EXPECT_TRUE(userCanAccessModule(member({{"pos", {"vendre"}}}), "plan_salle"));
    EXPECT_TRUE(userCanAccessModule(member({{"stocks", {"consulter"}}}), "entrepot_emplacement"));
    EXPECT_FALSE(userCanAccessModule(member({{"plan_salle", {}}}), "pos"));
    EXPECT_FALSE(userCanAccessModule(member({{"crm_clients", {"consulter"}}}), "tiers_payants"));
}

}  // namespace
}  // namespace tavrin::home
