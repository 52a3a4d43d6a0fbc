/*
 * Checks the groupings, stored orders, search, quick access and custom labels against the real
 * registries. The grouping and access tests build a user and a screen registry with the helpers,
 * pass their addresses in a GroupingInputs, and compare the resulting groups by title, tile count
 * or screen id. The inputs hold plain pointers, so users, settings and registries are local
 * variables that outlive the calls. Expected title lists follow the order inside the group, so a
 * reordered registry fails them as well as a missing tile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/models/home_categories.h"
#include "core/screens/module_screen_registry.h"
#include "features/home/screens/home_registry.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/users/models/app_module.h"
#include "features/users/models/user.h"

namespace tavrin::home {
namespace {

using users::User;

// Carries no permissions at all: what this user sees comes from the isAdmin flag alone.
User admin() { return User{.id = "u1", .username = "a", .isAdmin = true}; }
// Not an administrator. Each code gets the single feature "consulter", so the tests show that this
// one right is enough to bring up a tile.
User withRights(std::initializer_list<const char*> codes) {
    User u{.id = "u2", .username = "b"};
    for (const char* c : codes) u.directPermissions.set(c, {"consulter"});
    return u;
}

// A category that is not in g gives an empty list, just like a group without modules; a test that
// must tell the two apart calls findGroup itself.
std::vector<std::string> titles(const Grouped& g, std::string_view cat) {
    std::vector<std::string> out;
    if (const auto* l = findGroup(g, cat))
        for (const auto& m : *l) out.push_back(m.title);
    return out;
}
// By default counts just the categories that have a home look, so an administrator's "Analytiques"
// group exists in g but adds nothing to the totals.
std::size_t total(const Grouped& g, bool shownOnly = true) {
    std::size_t n = 0;
    for (const auto& [k, l] : g)
        if (!shownOnly || homeCategoryLook(k)) n += l.size();
    return n;
}

// A registry holding every screen of both home registries, or all but some.
ModuleScreenRegistry screensExcept(std::initializer_list<const char*> missing) {
    ModuleScreenRegistry r;
    // Several modules share one screen, for instance CalendrierScreen under planning and
    // crm_calendrier, and the two registries overlap; the set lets each screen id be registered
    // once.
    std::set<std::string> seen;
    auto add = [&](const std::vector<ModuleItem>& items) {
        for (const auto& m : items) {
            if (std::find(missing.begin(), missing.end(), m.screenId) != missing.end()) continue;
            if (!seen.insert(m.screenId).second) continue;
            // The factory returns null because the groupings just need to know which screens are
            // registered; no test here opens one.
            r.add({.screenId = m.screenId, .factory = [](const OpenModuleAction&) { return nullptr; }});
        }
    };
    add(homeRegistry());
    add(dashboardRegistry());
    return r;
}

// Ties the home list to the shared table in one direction: every code of the table must exist here
// under the same category. The size checks catch a module added to or dropped from either
// registry.
TEST(HomeRegistry, FollowsTheSharedCategoryTable) {
    ASSERT_EQ(homeRegistry().size(), 30u);
    for (const HomeCategory& c : homeCategories())
        for (std::string_view code : c.moduleCodes) {
            const ModuleItem* m = homeRegistryItem(code);
            // Asserted, not expected, because the next check dereferences m.
            ASSERT_NE(m, nullptr) << code;
            EXPECT_EQ(m->category, c.name) << code;
        }
    EXPECT_EQ(homeRegistryItem("analytiques")->category, "Analytiques");
    EXPECT_EQ(homeRegistryItem("utilisateurs")->category, "Configuration");
    EXPECT_EQ(dashboardRegistry().size(), 24u);
}

// Each case runs twice, with all screens and with three unregistered. Those three take away four
// tiles, 26 down to 22, because CalendrierScreen serves both "Planning RDV" and the CRM
// "Calendrier".
TEST(HomeGrouping, CasesOverAFullAndAPartialScreenRegistry) {
    const auto full = screensExcept({});
    const auto partial = screensExcept({"TiersPayantListScreen", "TpeScreen", "CalendrierScreen"});
    parametres::ParametresGeneraux entrepots;
    entrepots.stocks.gestionEntrepots = true;
    parametres::ParametresModules rh;
    // The hidden list uses the short name "RH" for the category "Ressources Humaines"; rhLong
    // shows that the long name hides nothing.
    rh.hiddenCategories = {"RH"};
    parametres::ParametresModules rhLong;
    rhLong.hiddenCategories = {"Ressources Humaines"};
    parametres::ParametresModules crm;
    crm.hiddenCategories = {"CRM"};
    parametres::ParametresModules pos;
    // Hides by module code, not by category: one tile goes, 26 to 25, and "Plan de salle" stays.
    pos.hiddenModuleCodes = {"pos"};
    const User a = admin();
    const User clients = withRights({"clients"});
    const User stocks = withRights({"stocks"});

    // fullCount goes with the complete screen registry, partialCount with the reduced one; both
    // count shown tiles.
    struct Case {
        const char* name;
        const User* user;
        const parametres::ParametresModules* modules;
        const parametres::ParametresGeneraux* generaux;
        std::size_t fullCount, partialCount;
    };
    // CRM holds 8 tiles, so hiding it gives 26 - 8 = 18. With the partial registry CRM has already
    // lost "Calendrier" and "Tiers payants", so hiding it takes 6 more: 22 - 6 = 16. Managed
    // warehouses add one tile, "Entrepôts & emplacements".
    const Case cases[] = {
        {"admin, nothing hidden", &a, nullptr, nullptr, 26, 22},
        {"admin, warehouses managed", &a, nullptr, &entrepots, 27, 23},
        {"admin, RH hidden", &a, &rh, nullptr, 24, 20},
        {"admin, long HR name hides nothing", &a, &rhLong, nullptr, 26, 22},
        {"admin, CRM hidden", &a, &crm, nullptr, 18, 16},
        {"admin, pos code hidden", &a, &pos, nullptr, 25, 21},
        {"clients right: the client list and tiers payants", &clients, nullptr, nullptr, 2, 1},
        {"stocks right with warehouses", &stocks, nullptr, &entrepots, 2, 2},
        {"no user", nullptr, nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // The braces fill GroupingInputs by position: user, modules, generaux, screens. A pointer
        // left off the end would be null, which for screens means no filtering.
        const Grouped g = groupHomeModules({c.user, c.modules, c.generaux, &full});
        EXPECT_EQ(total(g), c.fullCount) << c.name;
        const Grouped p = groupHomeModules({c.user, c.modules, c.generaux, &partial});
        EXPECT_EQ(total(p), c.partialCount) << c.name;
    }

    const Grouped g = groupHomeModules({&a, nullptr, nullptr, &full});
    EXPECT_EQ(titles(g, "CRM"),
              (std::vector<std::string>{"Clients", "Prospects", "Calendrier", "Opportunités", "Campagnes", "Tickets",
                                        "Tableau de bord CRM", "Tiers payants"}));
    EXPECT_EQ(titles(g, "Productivité"),
              (std::vector<std::string>{"Planning RDV", "Messagerie", "Projets", "Chat interne"}));
    // The stocks right alone also opens the warehouse tile when gestionEntrepots is on.
    EXPECT_EQ(titles(groupHomeModules({&stocks, nullptr, &entrepots, &full}), "Inventaire"),
              (std::vector<std::string>{"Stocks", "Entrepôts & emplacements"}));
    // "Analytiques" and "Configuration" are grouped but never shown as home tiles.
    EXPECT_NE(findGroup(g, "Analytiques"), nullptr);
    EXPECT_EQ(homeCategoryLook("Analytiques"), nullptr);
}

// The dashboard has its own registry and grouping: its "Productivité" holds "Achats" and
// "Utilisateurs", which the home places elsewhere.
TEST(DashboardGrouping, TabsAndTheSelectedTabFallback) {
    const auto full = screensExcept({});
    // Leaves out the screens of "Ventes" so that the whole tab disappears, and the one of "Tiers
    // payants" for the CRM titles.
    const auto partial = screensExcept({"TiersPayantListScreen", "PosScreen", "VueSalleScreen", "FacturationScreen"});
    const User a = admin();
    const User clients = withRights({"clients"});
    // Both rights lead to the same "Tiers payants" tile, which must still come out once.
    const User both = withRights({"clients", "tiers_payants"});

    const Grouped g = groupDashboardModules({&a, nullptr, nullptr, &full});
    EXPECT_EQ(g.size(), 6u);
    EXPECT_EQ(titles(g, "CRM"),
              (std::vector<std::string>{"Clients", "Tiers payants", "Clients CRM", "Prospects", "Calendrier",
                                        "Opportunités", "Campagnes", "Tickets", "Tableau de bord CRM"}));
    EXPECT_EQ(titles(g, "Productivité"),
              (std::vector<std::string>{"Achats", "Expression de besoin", "Messagerie", "Utilisateurs"}));

    // previous is the tab selected before the grouping; an empty crm means that the case does not
    // check the CRM titles.
    struct Case {
        const char* name;
        const User* user;
        const ModuleScreenRegistry* screens;
        std::string previous;
        std::string selected;
        std::vector<std::string> crm;
    };
    // With "Ventes" gone, the first present tab of the fixed order is "CRM". With no user there
    // are no groups, so even an earlier "CRM" gives an empty selection.
    const Case cases[] = {
        {"admin keeps a present tab", &a, &full, "Inventaire", "Inventaire", {}},
        {"admin, vanished tab falls back", &a, &partial, "Ventes", "CRM", {}},
        {"clients only", &clients, &full, "", "CRM", {"Clients", "Tiers payants"}},
        {"clients and tiers payants once", &both, &full, "", "CRM", {"Clients", "Tiers payants"}},
        {"clients, payer screen unregistered", &clients, &partial, "Ventes", "CRM", {"Clients"}},
        {"no user", nullptr, &full, "CRM", "", {}},
    };
    for (const Case& c : cases) {
        const Grouped d = groupDashboardModules({c.user, nullptr, nullptr, c.screens});
        EXPECT_EQ(selectTab(d, c.previous), c.selected) << c.name;
        if (!c.crm.empty()) {
            EXPECT_EQ(titles(d, "CRM"), c.crm) << c.name;
        }
    }
    // A group that loses its last module is absent rather than empty, which is what makes
    // selectTab fall back.
    EXPECT_EQ(findGroup(groupDashboardModules({&a, nullptr, nullptr, &partial}), "Ventes"), nullptr);
}

TEST(HomeOrders, CategoryAndModuleOrders) {
    // "Stocks à part" is no known category and is dropped; the five names the text lacks follow in
    // default order.
    EXPECT_EQ(parseCategoryOrder(std::string(R"(["Ventes","Stocks à part","CRM"])")),
              (std::vector<std::string>{"Ventes", "CRM", "Comptabilité & Finance", "Inventaire", "Productivité",
                                        "Ressources Humaines", "Paiements"}));
    // Text that is not JSON and no text at all both end at the default order, without an
    // exception.
    EXPECT_EQ(parseCategoryOrder(std::string("pas du json")), defaultCategoryOrder());
    EXPECT_EQ(parseCategoryOrder(std::nullopt), defaultCategoryOrder());
    EXPECT_TRUE(parseModuleOrders(std::string("{oops")).empty());

    const std::vector<std::string> three{"CRM", "Ventes", "Inventaire"};
    // Moving 0 to 2 puts "CRM" before the entry at 2, "Inventaire", and so at index 1 of the
    // result.
    EXPECT_EQ(reorderCategories(three, three, 0, 2), (std::vector<std::string>{"Ventes", "CRM", "Inventaire"}));
    EXPECT_EQ(reorderCategories(three, three, 2, 0), (std::vector<std::string>{"Inventaire", "CRM", "Ventes"}));
    // Dropping an entry before itself or before its own successor changes nothing.
    EXPECT_EQ(reorderCategories(three, three, 1, 1), three);
    EXPECT_EQ(reorderCategories(three, three, 1, 2), three);
    // Hidden (empty) categories keep their places in the full order.
    const std::vector<std::string> full = defaultCategoryOrder();
    // from and to index this shorter list, not full: 2 to 0 means "Paiements" before "CRM".
    const std::vector<std::string> visible{"CRM", "Inventaire", "Paiements"};
    EXPECT_EQ(reorderCategories(full, visible, 2, 0),
              (std::vector<std::string>{"Paiements", "CRM", "Ventes", "Comptabilité & Finance", "Inventaire",
                                        "Productivité", "Ressources Humaines"}));
    // to may equal the size of visible, meaning after the last one: "CRM" lands behind
    // "Paiements".
    EXPECT_EQ(reorderCategories(full, visible, 0, 3),
              (std::vector<std::string>{"Ventes", "Comptabilité & Finance", "Inventaire", "Productivité",
                                        "Ressources Humaines", "Paiements", "CRM"}));

    const User a = admin();
    const Grouped g = groupHomeModules({&a, nullptr, nullptr, nullptr});
    // A saved code without a module is skipped, and a module the saved list does not name, "Plan
    // de salle", goes to the end.
    const std::vector<std::string> saved{"facturation_devis", "absent", "pos"};
    std::vector<std::string> got;
    for (const auto& m : applyOrder(&saved, *findGroup(g, "Ventes"))) got.push_back(m.title);
    EXPECT_EQ(got, (std::vector<std::string>{"Facturation & Devis", "Point de Vente", "Plan de salle"}));
}

TEST(HomeSearch, SectionsReadCustomTitlesCompactRowsDoNot) {
    const User a = admin();
    const Grouped g = groupHomeModules({&a, nullptr, nullptr, nullptr});
    // The filters expect lower-case text and leave the conversion to the caller, as the home
    // screen does in rebuild.
    const QString cli = QString("Cli").toLower();
    std::vector<std::string> hits;
    for (const auto& [k, list] : g)
        for (const auto& m : list)
            if (homeCategoryLook(k) && sectionMatches(m, {}, cli)) hits.push_back(k + "/" + m.title);
    // "Tickets" contains no "cli", so this hit shows that the filter reads more than the title.
    EXPECT_EQ(hits, (std::vector<std::string>{"CRM/Clients", "CRM/Tickets"}));

    const ModuleItem& pos = *homeRegistryItem("pos");
    const std::map<std::string, std::string> custom{{"pos", "Comptoir"}};
    // The same module and text give different answers: "Comptoir" exists just in the custom
    // titles, which compactMatches does not receive.
    EXPECT_TRUE(sectionMatches(pos, custom, "compt"));
    EXPECT_FALSE(compactMatches(pos, "compt"));
}

TEST(HomeQuickAccess, OnlyWhatTheUserMayOpen) {
    const User seller = withRights({"pos", "clients"});
    parametres::ParametresModules hidden;
    hidden.hiddenModuleCodes = {"pos"};
    // Mixes codes the seller has a right to, codes without one, "parametres", and "clients", which
    // is not a home module. The results keep this order.
    const std::vector<std::string> pinned{"utilisateurs", "pos",         "clients",
                                          "parametres",   "tiers_payants", "analytiques"};
    auto codes = [](const std::vector<ModuleItem>& items) {
        std::vector<std::string> out;
        for (const auto& m : items) out.push_back(m.moduleCode);
        return out;
    };
    // The home registry knows crm_clients, not clients.
    EXPECT_EQ(codes(quickAccessItems(homeRegistry(), pinned, {&seller, nullptr, nullptr, nullptr})),
              (std::vector<std::string>{"pos", "parametres", "tiers_payants"}));
    // A hidden module code wins over the user's right: "pos" drops out, while "tiers_payants"
    // stays through the clients right.
    EXPECT_EQ(codes(quickAccessItems(homeRegistry(), pinned, {&seller, &hidden, nullptr, nullptr})),
              (std::vector<std::string>{"parametres", "tiers_payants"}));
    const User a = admin();
    EXPECT_EQ(codes(quickAccessItems(homeRegistry(), pinned, {&a, nullptr, nullptr, nullptr})),
              (std::vector<std::string>{"utilisateurs", "pos", "parametres", "tiers_payants", "analytiques"}));
    // Without a user nothing is offered, not even "parametres", which asks for no right.
    EXPECT_TRUE(quickAccessItems(homeRegistry(), pinned, {nullptr, nullptr, nullptr, nullptr}).empty());
}

TEST(HomeLabels, RenameTrimsRemovesAndKeepsTheStoredOrder) {
    CustomLabels l;
    l.rename("pos", "  Comptoir  ", "", "Vente");
    // Blank text counts as empty once trimmed, so no "desc" entry is stored for it.
    l.rename("stocks", "Stocks", "   ", "");
    l.rename("catalogue", "", "Produits", "");
    const ModuleLabelMap m = l.toLabels();
    EXPECT_EQ(m.at("pos"), (std::map<std::string, std::string>{{"title", "Comptoir"}, {"singular", "Vente"}}));
    EXPECT_EQ(m.at("stocks"), (std::map<std::string, std::string>{{"title", "Stocks"}}));
    EXPECT_EQ(m.at("catalogue"), (std::map<std::string, std::string>{{"desc", "Produits"}}));
    // Emptying all three texts removes the module's entry as a whole, not just its title.
    l.rename("pos", " ", "", "");
    EXPECT_FALSE(l.title("pos"));
    EXPECT_FALSE(l.toLabels().contains("pos"));
    // Going to the map and back must lose nothing. The comparison is between maps, so it does not
    // look at the order inside CustomLabels.
    EXPECT_EQ(CustomLabels::fromLabels(l.toLabels()).toLabels(), l.toLabels());
}

}  // namespace
}  // namespace tavrin::home

namespace tavrin::home {
namespace {

// For each module the rights editor offers a fresh installation, a group
// given every feature of that module alone reaches the screens of that
// module, on the home sections and the dashboard, and no other screen.
TEST(HomeGrouping, EachOfferedModuleAloneOpensItsOwnScreens) {
    const auto full = screensExcept({});
    // Turned on because the home shows the warehouse tile just when warehouses are managed.
    parametres::ParametresGeneraux entrepots;
    entrepots.stocks.gestionEntrepots = true;
    // Sets of screen ids by module code: a screen reached from both the home and the dashboard
    // counts once.
    const std::map<std::string, std::set<std::string>> expected{
        {"planning", {"CalendrierScreen"}},
        {"messagerie", {"MessagerieScreen"}},
        {"personnel", {"PersonnelHubScreen", "PersonnelScreen"}},
        {"pointage", {"PointageScreen"}},
        {"utilisateurs", {"UsersManagementScreen"}},
        {"pos", {"PosScreen", "VueSalleScreen"}},
        {"clients", {"ClientScreen", "TiersPayantListScreen"}},
        {"tiers_payants", {"TiersPayantListScreen"}},
        {"crm_clients", {"ClientScreen"}},
        {"crm_prospects", {"ProspectScreen"}},
        {"crm_calendrier", {"CalendrierScreen"}},
        {"crm_leads", {"LeadScreen"}},
        {"crm_campagnes", {"MessagerieScreen"}},
        {"crm_tickets", {"TicketsScreen"}},
        {"crm_dashboard", {"DashboardScreen"}},
        {"caisse", {"JournauxCaisseScreen"}},
        {"comptabilite", {"ComptabiliteHomeScreen"}},
        {"facturation_devis", {"FacturationScreen"}},
        {"achat", {"AchatScreen"}},
        {"catalogue", {"CatalogueScreen"}},
        {"stocks", {"StockScreen", "EntrepotsScreen"}},
        {"entrepot_emplacement", {"EntrepotsScreen"}},
        {"fournisseurs", {"FournisseursScreen"}},
        {"tresorerie", {"TresorerieScreen"}},
        {"expression_besoin", {"ExpressionBesoinListScreen"}},
        {"tpe", {"TpeScreen"}},
        {"chat_interne", {"ConversationScreen"}},
        {"projets", {"ProjetsScreen"}},
        {"analytiques", {"AnalytiquesScreen"}},
    };
    for (const users::AppModule& module : users::AppModule::getAvailableModules(std::nullopt)) {
        SCOPED_TRACE(module.code);
        // A new user for each module, so that no right from an earlier round helps the next one.
        User u{.id = "u3", .username = "c"};
        std::vector<std::string> keys;
        for (const auto& f : users::AppModule::getFeaturesForModule(module.code)) keys.push_back(f.key);
        u.directPermissions.set(module.code, keys);
        const GroupingInputs in{.user = &u, .generaux = &entrepots, .screens = &full};
        std::set<std::string> reached;
        // Unlike total, this takes in groups without a home look, which is how the screens of
        // "analytiques" and "utilisateurs" are seen.
        for (const Grouped& g : {groupHomeModules(in), groupDashboardModules(in)})
            for (const auto& [category, items] : g)
                for (const auto& m : items) reached.insert(m.screenId);
        const auto it = expected.find(module.code);
        // An offered module that the map does not list is compared with an empty set, so a screen
        // it opens fails the test until the map names it.
        EXPECT_EQ(reached, it == expected.end() ? std::set<std::string>{} : it->second);
    }
}

}  // namespace
}  // namespace tavrin::home
