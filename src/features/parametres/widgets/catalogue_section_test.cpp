/*
 * Drives the catalogue section as a user would and compares what ends up in the stored modules
 * with what the widget shows. Each test prepares the stored modules where it needs to, then shows
 * a new section, acts on its controls and reads the module back. The order matters, because a
 * section is built from the settings as they stand when it is created.
 */
#include "features/parametres/widgets/catalogue_section.h"

#include <QPushButton>

#include "features/parametres/widgets/section_test_fixture.h"

namespace tavrin::parametres {
namespace {

class CatalogueSectionTest : public SettingsSectionTest {};

TEST_F(CatalogueSectionTest, AnUnknownLayoutShowsGrilleAndASaveWritesExactlyTheFiveKeys) {
    // "kanban" matches none of the three layouts, and the two hidden lists are filled so that a
    // save that dropped them would be noticed.
    editModules([](ParametresModules& m) {
        find(m, "catalogue")->parametresSpecifiques["disposition"] = "kanban";
        m.hiddenCategories = {"RH"};
        m.hiddenModuleCodes = {"crm_leads"};
    });
    // Without this extra key beforehand, the exact comparison below could not show that a save
    // replaces the whole parameter object.
    ASSERT_TRUE(storedModule("catalogue")->parametresSpecifiques.contains("gestionImages"))
        << "the defaults carry keys this section does not write";

    auto& s = show(new CatalogueSection(*settings));
    EXPECT_EQ(s.disposition(), DispositionCatalogue::grille);
    EXPECT_TRUE(s.dispositionTile(DispositionCatalogue::grille)->property("selected").toBool());

    click(s.dispositionTile(DispositionCatalogue::chart));
    const auto stored = storedModule("catalogue");
    // The whole object is compared, so a leftover "gestionImages" or a sixth key fails the test as
    // surely as a wrong value.
    EXPECT_EQ(stored->parametresSpecifiques,
              (Json{{"disposition", "chart"},
                    {"gestionFamillesActive", true},
                    {"gestionFormulesActive", false},
                    {"formulesArborescenceActive", false},
                    {"afficherMarge", false}}));
    const auto modules = service->getParametresModules();
    EXPECT_EQ(modules->hiddenCategories, std::vector<std::string>{"RH"});
    EXPECT_EQ(modules->hiddenModuleCodes, std::vector<std::string>{"crm_leads"});
    EXPECT_EQ(shown(&s), "Module catalogue mis à jour avec succès") << "shown once stored";
}

TEST_F(CatalogueSectionTest, TurningFormulasOffHidesAndClearsTheTreeOption) {
    auto& s = show(new CatalogueSection(*settings));
    auto* tree = s.findChild<ParamSwitch*>("formulesArborescenceActive");
    // isVisibleTo asks whether the switch would show if the section did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(tree->isVisibleTo(&s));
    flip(&s, "gestionFormulesActive");
    ASSERT_TRUE(tree->isVisibleTo(&s));
    flip(&s, "formulesArborescenceActive");
    EXPECT_EQ(storedModule("catalogue")->parametresSpecifiques["formulesArborescenceActive"], true);

    // The tree option is true in storage at this point, so the false read back below comes from
    // switching its parent off.
    flip(&s, "gestionFormulesActive");
    EXPECT_FALSE(tree->isVisibleTo(&s));
    EXPECT_EQ(storedModule("catalogue")->parametresSpecifiques["formulesArborescenceActive"], false);
    flip(&s, "gestionFormulesActive");
    EXPECT_FALSE(tree->value()) << "back on, the tree option starts off";
}

TEST_F(CatalogueSectionTest, EveryDescriptionKeystrokeStoresTheModule) {
    auto& s = show(new CatalogueSection(*settings));
    auto* edit = static_cast<QPlainTextEdit*>(s.findChild<ParamTextInput*>("moduleDescription")->editor());
    edit->setFocus();
    // Selecting everything makes the first key replace the old description; otherwise the typed
    // text would be mixed with it.
    edit->selectAll();
    QTest::keyClicks(edit, "Vins");
    settle();
    EXPECT_EQ(storedModule("catalogue")->description, "Vins");
    EXPECT_EQ(shown(&s), "Module catalogue mis à jour avec succès");
}

TEST_F(CatalogueSectionTest, WithoutACatalogueModuleTheFallbackStoresNothing) {
    editModules([](ParametresModules& m) { std::erase_if(m.modules, [](const auto& x) { return x.id == "catalogue"; }); });
    // Taken after the module is removed, so that any difference at the end comes from the section.
    const auto before = service->getParametresModules();
    auto& s = show(new CatalogueSection(*settings));
    EXPECT_FALSE(s.moduleActive());
    flip(&s, "moduleActif");
    EXPECT_TRUE(s.moduleActive()) << "the change stays on screen";
    EXPECT_EQ(service->getParametresModules(), before);
    EXPECT_FALSE(MessageBar::of(&s)->isShowing());
}

}  // namespace
}  // namespace tavrin::parametres
