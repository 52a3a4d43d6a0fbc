/*
 * Drives the stock settings page through its own controls and reads the result back from the
 * stored settings. Edits go in by flip() and typeInto(), and the checks look at both the general
 * settings and the modules, because a single save touches both. Steps within a test build on the
 * state left by earlier ones, so their order matters.
 */
#include "features/parametres/widgets/stocks_section.h"

#include "features/parametres/widgets/section_test_fixture.h"

namespace tavrin::parametres {
namespace {

class StocksSectionTest : public SettingsSectionTest {};

TEST_F(StocksSectionTest, TheStockSwitchDrivesBothModulesAndKeepsTheHiddenLists) {
    editModules([](ParametresModules& m) {
        // Seeds both hidden lists before the page exists; the later checks prove that a save
        // changes the module flags without dropping these entries.
        m.hiddenCategories = {"RH"};
        m.hiddenModuleCodes = {"pointage"};
    });
    auto& s = show(new StocksSection(*settings));
    const std::pair<const char*, bool> defaults[] = {{"gestionStocks", true},
                                                     {"stocksNegatifs", false},
                                                     {"masquageProduitEpuises", false},
                                                     {"miseAJourCommande", true},
                                                     {"gestionEntrepots", false}};
    // The table names are the switches' object names; printing the name tells which row failed.
    for (const auto& [name, on] : defaults) EXPECT_EQ(s.findChild<ParamSwitch*>(name)->value(), on) << name;
    EXPECT_EQ(s.coefficientInput()->text(), QString::fromUtf8("1,50"));

    flip(&s, "gestionStocks");
    EXPECT_FALSE(service->getParametres()->stocks.gestionStocks);
    EXPECT_FALSE(storedModule("stocks")->active);
    EXPECT_FALSE(storedModule("fournisseurs")->active);
    EXPECT_EQ(service->getParametresModules()->hiddenCategories, std::vector<std::string>{"RH"});
    EXPECT_EQ(service->getParametresModules()->hiddenModuleCodes, std::vector<std::string>{"pointage"});

    // Any save sets both modules to the stock switch.
    editModules([](ParametresModules& m) { find(m, "stocks")->active = true; });
    // Flips an unrelated switch while the stock switch is still off, so the module just
    // reactivated goes back to inactive.
    flip(&s, "gestionEntrepots");
    EXPECT_TRUE(service->getParametres()->stocks.gestionEntrepots);
    EXPECT_FALSE(storedModule("stocks")->active);
    flip(&s, "gestionStocks");
    EXPECT_TRUE(storedModule("stocks")->active);
    EXPECT_TRUE(storedModule("fournisseurs")->active);
    EXPECT_FALSE(MessageBar::of(&s)->isShowing());
}

TEST_F(StocksSectionTest, ACoefficientReadsACommaAnUnreadableOneKeepsTheLastAndAMissingModuleIsSkipped) {
    editModules([](ParametresModules& m) {
        std::erase_if(m.modules, [](const auto& x) { return x.id == "fournisseurs"; });
    });
    auto& s = show(new StocksSection(*settings));
    typeInto(s.coefficientInput(), "2.25");
    EXPECT_DOUBLE_EQ(service->getParametres()->stocks.prixCoefficient, 2.25);
    // Differs from 2.25, so the check cannot pass on the previous value.
    typeInto(s.coefficientInput(), "2,75");
    EXPECT_DOUBLE_EQ(service->getParametres()->stocks.prixCoefficient, 2.75);
    // Two commas make the text unreadable, hence 2.75 stays stored.
    typeInto(s.coefficientInput(), "2,7,5");
    EXPECT_DOUBLE_EQ(service->getParametres()->stocks.prixCoefficient, 2.75);
    // The save must not recreate the removed entry, yet must still handle the other module.
    EXPECT_FALSE(storedModule("fournisseurs"));
    EXPECT_TRUE(storedModule("stocks")->active);
}

}  // namespace
}  // namespace tavrin::parametres
