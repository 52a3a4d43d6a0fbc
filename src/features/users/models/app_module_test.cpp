/*
 * Checks how the module list of the permission editor is derived from the module settings, and
 * which features, styles and JSON belong to a module code. The tests feed small ParametresModules
 * documents, or the default one, to getAvailableModules and compare codes, names and flags by
 * position. Feature lists are checked by key and by size, so a change to the feature table or the
 * catalogue has to be matched by the numbers here.
 */
#include "features/users/models/app_module.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrin::users {
namespace {

using parametres::ParametreModule;
using parametres::ParametresModules;

std::vector<std::string> appModuleCodes(const std::vector<AppModule>& l) {
    std::vector<std::string> out;
    for (const auto& m : l) out.push_back(m.code);
    return out;
}

std::vector<std::string> appModuleFeatureKeys(const std::vector<ModuleFeature>& l) {
    std::vector<std::string> out;
    for (const auto& f : l) out.push_back(f.key);
    return out;
}

// Missing or empty settings offer what a fresh installation's settings hold,
// so that the rights editor lists the counter, invoicing, the CRM, staff,
// projects, treasury and the payment terminal (never a module opening nothing).
TEST(AppModuleTest, AbsentOrEmptySettingsOfferTheFreshInstallationsModules) {
    // Computed from the default document, so both sides move together when the defaults change;
    // the codes named below catch the case where both sides lose a module.
    const auto expected = appModuleCodes(AppModule::getAvailableModules(ParametresModules::defaut()));
    for (const auto& settings : {std::optional<ParametresModules>{}, std::optional<ParametresModules>{ParametresModules{}}}) {
        const auto codes = appModuleCodes(AppModule::getAvailableModules(settings));
        EXPECT_EQ(codes, expected);
        for (const char* code : {"pos", "facturation_devis", "crm_clients", "crm_leads", "personnel", "projets",
                                 "tresorerie", "tpe", "clients", "analytiques"})
            EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
        // Absent from the fallback list only: a settings document that activates "ventes" still
        // gets it offered, which CatalogueStylesAndJson relies on.
        EXPECT_EQ(std::find(codes.begin(), codes.end(), "ventes"), codes.end());
    }
}

TEST(AppModuleTest, DerivedFromActiveSettingsModules) {
    ParametresModules s;
    // The entries cover different situations: "crm" must expand, the inactive "stocks" must
    // vanish, "tpe" must stay where the settings put it, and "analytiques" must be offered
    // although it is inactive.
    s.modules = {
        {.id = "pos", .nom = "Caisse tactile", .description = "d", .active = true},
        {.id = "crm", .nom = "CRM", .active = true},
        {.id = "stocks", .nom = "Stocks", .active = false},
        {.id = "tpe", .nom = "Mon TPE", .active = true},
        {.id = "analytiques", .nom = "Stats", .active = false},
        {.id = "pos", .nom = "Encore", .active = true},
    };
    const auto list = AppModule::getAvailableModules(s);
    EXPECT_EQ(appModuleCodes(list),
              (std::vector<std::string>{"pos", "crm_clients", "crm_prospects", "crm_calendrier", "crm_leads",
                                        "crm_campagnes", "crm_tickets", "crm_dashboard", "tpe",
                                        "analytiques", "chat_interne"}))
        << "a module listed twice is offered once, at its first place";
    // The positions follow from the expansion: "pos" is 0, the seven CRM sub-modules take 1 to 7
    // ("crm_leads" is 4), "tpe" is 8, and the two added modules are 9 and 10.
    EXPECT_EQ(list[0].name, "Caisse tactile");
    // The flag and the list are independent: a module without a delete feature can still carry a
    // full row of the feature table.
    EXPECT_FALSE(list[0].requiresDelete);
    EXPECT_EQ(list[0].features.size(), 38u);
    EXPECT_EQ(list[4].name, "Opportunités");
    EXPECT_TRUE(list[4].requiresDelete);
    EXPECT_EQ(list[4].features.size(), 6u);
    EXPECT_EQ(list[8].name, "Mon TPE");  // kept its place and its settings name
    EXPECT_EQ(list[9].name, "Analytiques");  // inactive in the settings: added with the fixed name
    EXPECT_EQ(list[10].name, "Chat interne");
    EXPECT_EQ(list[10].colorValue, 0xFF006699u);
    EXPECT_EQ(list[10].icon, "grid_view");
    // Empty because the code has no row in the table; getFeaturesForModule would answer the same
    // code with its consulter, creer, modifier fallback instead.
    EXPECT_TRUE(list[10].features.empty());

    // The default document lists "depenses" twice and has both "clients" and
    // the CRM's clients: the permission list names each module once.
    const auto fromDefaults = AppModule::getAvailableModules(ParametresModules::defaut());
    const auto codes = appModuleCodes(fromDefaults);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "depenses"), 1);
    std::vector<std::string> names;
    for (const auto& m : fromDefaults) names.push_back(m.name);
    for (const char* name : {"Clients", "Dépenses"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    // adjacent_find compares neighbours only, so equal names must first be brought together. The
    // codes live in their own vector and keep the offered order for the checks below.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no two modules share a name";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "crm"), 0);
    // Missing modules are appended in the order "analytiques", "tpe", "chat_interne". With
    // "analytiques" at the end, the other two must already come from the default document.
    EXPECT_EQ(codes.back(), "analytiques");
}

TEST(AppModuleTest, FeaturesOfACode) {
    EXPECT_EQ(appModuleFeatureKeys(AppModule::getFeaturesForModule("ventes")),
              (std::vector<std::string>{"consulter", "creer", "modifier"}));
    EXPECT_EQ(appModuleFeatureKeys(AppModule::getFeaturesForModule("tpe")),
              (std::vector<std::string>{"consulter", "creer", "modifier", "supprimer"}));
    const auto pos = AppModule::getFeaturesForModule("pos");
    ASSERT_EQ(pos.size(), 38u);  // the table row wins over the no-delete rule
    EXPECT_EQ(pos[5].key, "ventes_valider");
    EXPECT_EQ(pos[37].key, "pos_famille_creer");
    const auto catalogue = AppModule::getFeaturesForModule("catalogue");
    EXPECT_EQ(catalogue[0].label, "Gérer les articles");
    EXPECT_EQ(AppModule::getFeaturesForModule("generic")[0].description, "Voir les donnees du module");

    // One sum guards the size of the whole table. A code that lost its row would still add its
    // three or four fallback entries, so the total shifts by the difference and does not drop by
    // the full row.
    std::size_t total = 0;
    for (const char* code : {"expression_besoin", "achat", "stocks", "facturation_devis", "clients", "catalogue",
                             "messagerie", "tresorerie", "personnel", "crm_clients", "crm_prospects",
                             "crm_calendrier", "crm_leads", "crm_campagnes", "crm_tickets", "crm_dashboard", "pos",
                             "analytiques", "pointage"})
        total += AppModule::getFeaturesForModule(code).size();
    EXPECT_EQ(total, 180u);
    EXPECT_EQ(AppModule::getFeaturesForModule("pointage").back().key, "importer") << "a group can hold the import";
    EXPECT_EQ(AppModule::getFeaturesForModule("facturation_devis").size(), 29u);
    EXPECT_EQ(AppModule::getFeaturesForModule("personnel").size(), 17u);

    // Neither module has a code, which shows that the flag alone decides between three and four
    // features.
    AppModule noDelete{.requiresDelete = false};
    EXPECT_EQ(noDelete.defaultCrudFeatures().size(), 3u);
    EXPECT_EQ(AppModule{}.defaultCrudFeatures().size(), 4u);
}

TEST(AppModuleTest, CatalogueStylesAndJson) {
    EXPECT_EQ(AppModule::colorFor("crm_campagnes"), 0xFFDB2777u);
    EXPECT_EQ(AppModule::colorFor("analytiques"), 0xFF7C3AEDu);
    EXPECT_EQ(AppModule::colorFor("tresorerie"), 0xFF006699u);
    EXPECT_EQ(AppModule::iconFor("tresorerie"), "grid_view");
    for (const char* code : {"ventes", "depenses", "caisse", "pos", "comptabilite", "achat", "stocks"})
        EXPECT_FALSE(AppModule::hasDeleteFeature(code)) << code;
    // Codes are case-sensitive: "Ventes" is not the listed "ventes", so it gets the answer for an
    // unknown code, true.
    EXPECT_TRUE(AppModule::hasDeleteFeature("Ventes"));

    ParametresModules sales;
    sales.modules = {{.id = "ventes", .nom = "Ventes", .description = "Gerer les ventes et devis", .active = true}};
    // The settings' modules come before the appended ones, so front() is "ventes"; auto copies it
    // before the temporary list is destroyed.
    const auto m = AppModule::getAvailableModules(sales).front();
    const Json j = m.toJson();
    // Comparing the text also fixes the member order. The colour is 0xFF875A7B written as an
    // unsigned decimal: with its alpha of FF it exceeds the signed 32-bit range, so a signed
    // conversion would show up here as a negative number.
    EXPECT_EQ(j.dump(),
              R"({"id":"ventes","name":"Ventes","code":"ventes","description":"Gerer les ventes et devis",)"
              R"("iconCodePoint":59621,"colorValue":4287060603,"requiresCreate":true,"requiresRead":true,)"
              R"("requiresUpdate":true,"requiresDelete":false})");
}

}  // namespace
}  // namespace tavrin::users
