/*
 * Tests the sales section together with its dialogs, mostly through the widgets a user would
 * touch. A typical test seeds the settings, shows a new section, finds widgets by object name,
 * clicks or types, and then reads back what the service has stored. Seeding comes before the
 * section is built, so that it starts from the seeded values. Tests that expect a generated id
 * first install a manual clock, which makes the time part predictable.
 */
#include "features/parametres/widgets/ventes_section.h"

#include <QLabel>
#include <QPushButton>

#include "features/parametres/widgets/section_test_fixture.h"
#include "features/parametres/widgets/ventes_section_dialogs.h"
#include "platform/clock.h"

namespace tavrin::parametres {
namespace {

class VentesSectionTest : public SettingsSectionTest {
protected:
    // Clears the clock some tests install, so that a fixed time does not carry over into the next
    // test. The base version is called explicitly because this override replaces it.
    void TearDown() override {
        Clock::setInstance(nullptr);
        SettingsSectionTest::TearDown();
    }
    // Returns null when no descendant has both that name and that type, so callers assert on the
    // pointer before using it. settle() comes first because a closed dialog is deleted through the
    // event loop, and the payment test looks up the same name twice.
    template <class D>
    D* dialog(QWidget* s, const char* name) {
        settle();
        return s->findChild<D*>(name);
    }
    // Works in two steps because rows reuse the same inner names: first the row by its own name,
    // then "actif" inside it. Tests call it again for each click instead of keeping the pointer,
    // as the section rebuilds its lists.
    static ParamSwitchToggle* toggleOf(QWidget* s, const QString& row) {
        auto* r = s->findChild<QWidget*>(row);
        return r ? r->findChild<ParamSwitchToggle*>("actif") : nullptr;
    }
    // A null result also serves as a check: it shows that a row offers no delete button.
    static QPushButton* deleteOf(QWidget* s, const QString& row) {
        auto* r = s->findChild<QWidget*>(row);
        return r ? r->findChild<QPushButton*>("supprimer") : nullptr;
    }
};

TEST(VentesSectionRules, EntryIdsAndPictograms) {
    EXPECT_EQ(settingsEntryId("Prête", 1700000000000), "pr_te_1700000000000");
    EXPECT_EQ(settingsEntryId("Salon VIP", 5), "salon_vip_5");
    // Four underscores: one for the space, two for the surrogate pair of the emoji and one before
    // the time.
    EXPECT_EQ(settingsEntryId("Bar 🍷", 7), "bar____7") << "a character outside the BMP is two UTF-16 units";
    EXPECT_EQ(VentesSection::iconFor(std::string("bag")), "shopping_bag");
    EXPECT_EQ(VentesSection::iconFor(std::string("delivery_dining")), "local_shipping");
    // An unknown name and an absent one lead to the same fallback.
    EXPECT_EQ(VentesSection::iconFor(std::string("inconnu")), "restaurant");
    EXPECT_EQ(VentesSection::iconFor(std::nullopt), "restaurant");
}

TEST_F(VentesSectionTest, NumberFieldsKeepTheLastValidValueAndTheOrderNameFallsBack) {
    auto& s = show(new VentesSection(*settings));
    EXPECT_EQ(s.findChild<ParamTextInput*>("tauxTVA")->text(), "19,25");
    // The amount is shown with a narrow no-break space (U+202F) between thousands and a comma
    // before two decimals.
    EXPECT_EQ(s.findChild<ParamTextInput*>("fondCaisse")->text(), QString::fromUtf8("50\u202F000,00"));
    EXPECT_EQ(s.findChild<ParamTextInput*>("fraisPort")->text(), "0,00");

    // Trailing text makes the whole entry invalid: it is not read as 19.5, and the stored rate
    // stays at 19.25.
    typeInto(s.findChild<ParamTextInput*>("tauxTVA"), "19,5x");
    EXPECT_DOUBLE_EQ(service->getParametres()->ventes.tauxTVA, 19.25);
    typeInto(s.findChild<ParamTextInput*>("tauxTVA"), "19,5");
    // Typed with an ordinary space, not the U+202F used for display; both the space and the
    // missing decimals are accepted.
    typeInto(s.findChild<ParamTextInput*>("fondCaisse"), "75 000");
    EXPECT_DOUBLE_EQ(service->getParametres()->ventes.fondCaisse, 75000);
    typeInto(s.findChild<ParamTextInput*>("validiteAvoirs"), "-3");
    typeInto(s.findChild<ParamTextInput*>("heureLimiteClitureCloture"), "25h");
    typeInto(s.findChild<ParamTextInput*>("nomCommandes"), "  Tickets  ");
    // A copy of the sales settings at this point; the change to the order name further down does
    // not show in it.
    auto stored = service->getParametres()->ventes;
    EXPECT_DOUBLE_EQ(stored.tauxTVA, 19.5);
    // A negative validity is stored as typed, with no lower bound applied.
    EXPECT_EQ(stored.validiteAvoirs, -3);
    EXPECT_EQ(stored.heureLimiteClitureCloture, "25h") << "taken as typed";
    EXPECT_EQ(stored.nomCommandes, "Tickets");
    // Checks the JSON key as well as the field. The default is "", so a missing key would fail the
    // comparison.
    EXPECT_EQ(service->getParametres()->toJson()["ventes"].value("heureLimiteClitureCloture", ""), "25h");

    typeInto(s.findChild<ParamTextInput*>("nomCommandes"), "");
    EXPECT_EQ(service->getParametres()->ventes.nomCommandes, "Commandes");

    // A second section built from the same settings shows that the rate was really stored, and
    // that 19.5 comes back padded to two decimals.
    auto& again = show(new VentesSection(*settings));
    EXPECT_EQ(again.findChild<ParamTextInput*>("tauxTVA")->text(), "19,50");
}

TEST_F(VentesSectionTest, ThePointOfSaleEntryKeepsItsOtherKeysAndItsPriceSwitchCannotMove) {
    editModules([](ParametresModules& m) {
        // Neither this key nor the hidden module list has a control in the section, so both show
        // whether a save keeps what it does not edit.
        find(m, "pos")->parametresSpecifiques["modeTactile"] = true;
        m.hiddenModuleCodes = {"crm"};
    });
    auto& s = show(new VentesSection(*settings));
    EXPECT_TRUE(s.gestionCommandes()) << "on when absent";
    flip(&s, "posModuleActive");
    flip(&s, "gestionCommandes");
    auto pos = storedModule("pos");
    EXPECT_FALSE(pos->active);
    EXPECT_EQ(pos->parametresSpecifiques["modeTactile"], true);
    EXPECT_EQ(pos->parametresSpecifiques["gestionCommandes"], false);
    // Expected to be stored as false although nothing has flipped it so far.
    EXPECT_EQ(pos->parametresSpecifiques["gestionPrixEntrepot"], false);
    EXPECT_EQ(service->getParametresModules()->hiddenModuleCodes, std::vector<std::string>{"crm"});

    // Tries to move the switch, then checks both the section's value and the one displayed, since
    // either could change without the other.
    flip(&s, "gestionPrixEntrepot");
    EXPECT_FALSE(s.gestionPrixEntrepot());
    EXPECT_FALSE(s.findChild<ParamSwitch*>("gestionPrixEntrepot")->value());
}

TEST_F(VentesSectionTest, WithoutAPointOfSaleModuleItsSwitchesChangeTheScreenOnly) {
    // Removes the entry altogether, which differs from an inactive one: there is nothing left for
    // a save to update.
    editModules([](ParametresModules& m) { std::erase_if(m.modules, [](const auto& x) { return x.id == "pos"; }); });
    const auto before = service->getParametresModules();
    auto& s = show(new VentesSection(*settings));
    EXPECT_FALSE(s.posModuleActive());
    flip(&s, "posModuleActive");
    // The section's own state follows the switch even though the stored modules stay equal to the
    // earlier copy.
    EXPECT_TRUE(s.posModuleActive());
    EXPECT_EQ(service->getParametresModules(), before);
}

TEST_F(VentesSectionTest, TheLastActivePaymentModeStaysAndAnInactiveOneCanGo) {
    ParametresGeneraux g = *settings->parametresGeneraux();
    // The first mode relies on the default of actif, which is on; only "cb" starts switched off.
    // That leaves exactly one active mode.
    g.ventes.modesPaiement = {{.id = "especes", .nom = "Espèces", .type = ventes::TypePaiement::especes},
                              {.id = "cb", .nom = "Carte bancaire", .type = ventes::TypePaiement::cb, .actif = false}};
    settings->sauvegarderParametresGeneraux(g);
    auto& s = show(new VentesSection(*settings));

    // Both attempts on the only active mode must be refused, so the list keeps its two entries and
    // the mode stays on.
    click(toggleOf(&s, "modePaiement_0"));
    click(deleteOf(&s, "modePaiement_0"));
    ASSERT_EQ(s.working().modesPaiement.size(), 2u);
    EXPECT_TRUE(s.working().modesPaiement[0].actif) << "the only active mode cannot go off";

    // The order matters: once "cb" is on there are two active modes, and only then can "especes"
    // be switched off.
    click(toggleOf(&s, "modePaiement_1"));  // cb on
    click(toggleOf(&s, "modePaiement_0"));  // now especes may go off
    EXPECT_FALSE(service->getParametres()->ventes.modesPaiement[0].actif);
    click(deleteOf(&s, "modePaiement_0"));  // an inactive mode can always go
    ASSERT_EQ(service->getParametres()->ventes.modesPaiement.size(), 1u);
    // Checked by id because the remaining mode has moved from index 1 to index 0.
    EXPECT_EQ(service->getParametres()->ventes.modesPaiement[0].id, "cb");
}

TEST_F(VentesSectionTest, ThePaymentDialogOffersCreditOnlyWhenAllowedAndNamesTheModeByItsType) {
    auto clock = std::make_shared<ManualClock>(DateTime::fromMillisecondsSinceEpoch(1700000000123, true));
    // Installed before the dialog is submitted, as the new mode's id ends with the current time.
    Clock::setInstance(clock);
    auto& s = show(new VentesSection(*settings));
    s.ajouterModePaiement();
    auto* d = dialog<DialogAjouterMode>(&s, "dialogAjouterMode");
    ASSERT_TRUE(d);
    // Six chips without credit; the same dialog shows seven once credit sales are allowed.
    EXPECT_EQ(d->chips().size(), 6u);
    click(d->findChild<QPushButton*>("ajouter"));
    EXPECT_EQ(shown(d), "Veuillez entrer un nom pour le mode");
    EXPECT_TRUE(d->isVisible());

    d->nameField()->setText("  Orange Money ");
    click(d->chips().at(ventes::TypePaiement::mobileMoney));
    click(d->findChild<QPushButton*>("ajouter"));
    const auto modes = service->getParametres()->ventes.modesPaiement;
    ASSERT_EQ(modes.size(), 6u);
    // The prefix is the name of the chosen kind, not the typed text: "Orange Money" gets an id
    // starting with "mobileMoney".
    EXPECT_EQ(modes.back().id, "mobileMoney_1700000000123");
    EXPECT_EQ(modes.back().nom, "Orange Money");
    // Rows are named by position: five modes were there before, so the new one is at index 5.
    auto* row = s.findChild<QWidget*>("modePaiement_5");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel*>("type")->text(), "Mobile Money");
    EXPECT_EQ(row->findChild<QLabel*>("pictogramme")->toolTip(), "📱");

    flip(&s, "autoriserVentesCredit");
    // A new dialog is needed after the flip, since the chips are created once, in the constructor.
    s.ajouterModePaiement();
    d = dialog<DialogAjouterMode>(&s, "dialogAjouterMode");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->chips().size(), 7u);
    EXPECT_TRUE(d->chips().contains(ventes::TypePaiement::credit));
    d->reject();
}

TEST_F(VentesSectionTest, CustomConsumptionModesGetTheirIdAndOnlyTheyCanBeDeleted) {
    auto clock = std::make_shared<ManualClock>(DateTime::fromMillisecondsSinceEpoch(42, true));
    Clock::setInstance(clock);
    auto& s = show(new VentesSection(*settings));
    s.ajouterModeConsommation();
    auto* d = dialog<DialogAjouterModeConsommation>(&s, "dialogAjouterModeConsommation");
    ASSERT_TRUE(d);
    click(d->findChild<QPushButton*>("ajouter"));
    EXPECT_TRUE(d->isVisible()) << "an empty name does nothing";
    d->nameField()->setText(" Salon privé ");
    click(d->findChild<QPushButton*>("ajouter"));

    auto types = service->getParametres()->ventes.typesCommande;
    ASSERT_EQ(types.size(), 7u);
    // The "é" becomes one underscore and the separator adds another, hence the two before 42.
    EXPECT_EQ(types.back().id, "salon_priv__42");
    EXPECT_EQ(types.back().libelle, "Salon privé");
    EXPECT_TRUE(types.back().estPersonnalise);
    // These tiles are named after the type's id, whereas payment and zone rows are named by index.
    auto* tile = s.findChild<QWidget*>("typeCommande_salon_priv__42");
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->findChild<QLabel*>("personnalise"));
    // No icon is asked for in the dialog, so the tile shows the fallback pictogram.
    EXPECT_EQ(tile->findChild<QLabel*>("pictogramme")->property("iconName").toString(), "restaurant");

    click(toggleOf(&s, "typeCommande_surPlace"));
    EXPECT_FALSE(service->getParametres()->ventes.typesCommande[0].actif);
    EXPECT_TRUE(s.findChild<QWidget*>("typeCommande_surPlace")) << "a built-in type switched off stays listed";
    // The tile itself was found just above, so null here means that it has no delete button.
    EXPECT_FALSE(deleteOf(&s, "typeCommande_surPlace"));

    click(deleteOf(&s, "typeCommande_salon_priv__42"));
    EXPECT_EQ(service->getParametres()->ventes.typesCommande.size(), 6u);
}

TEST_F(VentesSectionTest, ZonesCountTheirArticlesAndGoEvenWhileUsed) {
    ParametresGeneraux g = *settings->parametresGeneraux();
    g.ventes.zonesImpression = {{.id = "z1", .nom = "Cuisine"}, {.id = "z2", .nom = "Bar"}};
    settings->sauvegarderParametresGeneraux(g);
    // Counts are matched to zones by id and supplied before the section is shown.
    settings->compterZones({{"z1", 1}, {"z2", 2}});
    auto& s = show(new VentesSection(*settings));
    EXPECT_EQ(s.findChild<QWidget*>("zone_0")->findChild<QLabel*>("nombreArticles")->text(), "1 article");
    EXPECT_EQ(s.findChild<QWidget*>("zone_1")->findChild<QLabel*>("nombreArticles")->text(), "2 articles");

    s.ajouterZone();
    auto* d = dialog<DialogAjouterZone>(&s, "dialogAjouterZone");
    ASSERT_TRUE(d);
    click(d->findChild<QPushButton*>("ajouter"));
    EXPECT_EQ(shown(d), "Veuillez entrer un nom pour la zone");
    d->nameField()->setText("Terrasse");
    click(d->findChild<QPushButton*>("ajouter"));
    // Zero takes the singular, as French does, so the plural "s" starts at two.
    EXPECT_EQ(s.findChild<QWidget*>("zone_2")->findChild<QLabel*>("nombreArticles")->text(), "0 article");

    // Zone "z1" still has one article, yet it is deleted; the other zones move up, which puts
    // "Bar" at index 0.
    click(deleteOf(&s, "zone_0"));
    const auto zones = service->getParametres()->ventes.zonesImpression;
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].nom, "Bar");
    EXPECT_EQ(zones[1].nom, "Terrasse");
}

}  // namespace
}  // namespace tavrin::parametres
