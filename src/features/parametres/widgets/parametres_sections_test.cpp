/*
 * Drives the settings sections through their widgets, with key events and mouse clicks, and reads
 * the outcome back from the database service. An edit goes from a control into the section's
 * working values, then through ParametresService to the database in the background, so
 * waitForBackgroundForTests comes between an edit and the check of what was stored. The fixture
 * keeps one section on screen at a time and owns it through `window`. Checks compare what a widget
 * shows, what `settings` returns and what `service` has stored, because the three can differ when
 * a save fails.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QImage>
#include <QTest>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/apropos_section.h"
#include "features/parametres/widgets/comptabilite_section.h"
#include "core/services/image_sync_service.h"
#include "core/widgets/synced_image_widget.h"
#include "features/parametres/widgets/identite_section.h"
#include "features/parametres/widgets/impression_section.h"
#include "features/parametres/widgets/interface_section.h"
#include "features/parametres/widgets/messagerie_section.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/numerotation_section.h"
#include "features/parametres/widgets/securite_section.h"
#include "features/parametres/widgets/taux_change_section.h"
#include "core/currency/app_constants.h"
#include <QComboBox>
#include "platform/build_info.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {
namespace {

// Sections shown in a window over the settings of a real database file.
class ParametresSectionsTest : public testing::DatabaseServiceTest {
protected:
    // The base fixture comes first because it provides `service`, whose pointer is handed to
    // ParametresService here. Loading at the end gives the tests a record to read: several of them
    // dereference parametresGeneraux() without testing it.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        settings = std::make_unique<ParametresService>(
            ParametresService::Options{.database = service.get(), .connection = &connection});
        settings->chargerParametres();
    }
    // The order matters. Destroying the window first means no widget can start another save; the
    // wait then lets running jobs finish while `settings` and the database they use still exist;
    // the base fixture is torn down last.
    void TearDown() override {
        window.reset();
        ParametresSection::waitForBackgroundForTests();
        DatabaseServiceTest::TearDown();
    }
    // Takes ownership of the section and returns a reference to it. A second call destroys the
    // section shown before, so references from the earlier call, and pointers to its children,
    // must not be used afterwards. The window has to be active because setFocus and clearFocus
    // deliver focus events to a widget of the active window.
    template <class S>
    S& show(S* section) {
        window = std::unique_ptr<QWidget>(section);
        section->resize(900, 700);
        section->show();
        section->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(section));
        return *section;
    }
    // Replaces the field's text one key at a time, so the section sees each intermediate text as a
    // change: "3x" arrives as "3" and then "3x". Clearing the focus at the end counts as leaving
    // the field. Nothing here waits for the save, so the caller does that before reading stored
    // values.
    static void typeInto(ParamTextInput* input, const char* text) {
        auto* edit = static_cast<QLineEdit*>(input->editor());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->clearFocus();
    }
    // Pastes the whole text as one edit.
    static void pasteInto(ParamTextInput* input, const QString& text) {
        auto* edit = static_cast<QLineEdit*>(input->editor());
        edit->setFocus();
        edit->selectAll();
        // A single key press carries the whole string as its text, and QLineEdit inserts that text
        // in one go. The section therefore gets one change, where typeInto would produce one per
        // character.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
        edit->clearFocus();
    }
    // Clicks the toggle inside the named switch and waits for the save it starts. ASSERT_TRUE
    // leaves this helper and not the calling test, so after a wrong name the test runs on with the
    // switch untouched.
    static void flip(QWidget* section, const char* name) {
        auto* s = section->findChild<ParamSwitch*>(name);
        ASSERT_TRUE(s) << name;
        QTest::mouseClick(s->toggle(), Qt::LeftButton);
        ParametresSection::waitForBackgroundForTests();
    }

    // Declared before `connection`, which keeps its address: members are built in this order and
    // destroyed in reverse.
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    // Held by pointer because it can be built only once SetUp has a database service to give it.
    // `window` is declared after it and so would be destroyed before it even without the reset in
    // TearDown.
    std::unique_ptr<ParametresService> settings;
    std::unique_ptr<QWidget> window;
};

// The picked logo goes into the picture store under a managed name, the one
// the settings keep: other machines and the documents fetch it by that name.
TEST_F(ParametresSectionsTest, ThePickedLogoGoesIntoThePictureStore) {
    ImageSyncService images({.preferences = &prefs, .documentsDirectory = dir.path() / "docs"});
    // The test writes no picture to this path. The preview check below compares the path the
    // widget was given, not pixels.
    const auto ancien = dir.file("ancien.png").string();
    ParametresGeneraux g = *settings->parametresGeneraux();
    g.identite.logoPath = ancien;
    settings->sauvegarderParametresGeneraux(g);
    auto& section = show(new IdentiteSection(*settings, nullptr, &images));
    auto* preview = section.findChild<SyncedImageWidget*>("logoPreview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->image(), std::optional(ancien)) << "a path stored by earlier versions still shows";

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString choisi = QString::fromStdString(dir.file("logo.png").string());
    ASSERT_TRUE(picture.save(choisi));
    // Replaces the file dialog with a function that returns the path at once, so pickLogo() runs
    // without a user.
    section.setLogoPicker([choisi] { return std::optional(choisi); });
    section.pickLogo();
    ParametresSection::waitForBackgroundForTests();
    // Read after the wait, since the value changes from the picked path to the managed name when
    // the import is done. The checks then follow that name through the places that must agree on
    // it: the file in the "logos" folder, the preview and the saved record.
    const std::string nom = section.logoValue().toStdString();
    EXPECT_TRUE(ImageSyncService::isManagedFilename(nom)) << nom;
    EXPECT_TRUE(std::filesystem::exists(images.localDir("logos") / nom));
    EXPECT_EQ(preview->image(), std::optional(nom));
    EXPECT_EQ(settings->parametresGeneraux()->identite.logoPath, nom);
    // `images` is local to this test, so its uploads are waited for before it goes out of scope.
    images.waitForUploads();
}

// A store that cannot write keeps the picked file's path in the record, and
// the next save (leaving a field) imports it and stores the managed name.
TEST_F(ParametresSectionsTest, ALogoTheStoreCouldNotTakeIsImportedAtTheNextSave) {
    ImageSyncService images({.preferences = &prefs, .documentsDirectory = dir.path() / "docs"});
    const auto logos = images.localDir("logos");
    // The folder has to go before a plain file can take its name. With that file in place the
    // store can neither write into "logos" nor create it.
    std::filesystem::remove_all(logos);
    { std::ofstream blocks(logos); blocks << "x"; }  // a file where the folder goes: every write fails
    auto& section = show(new IdentiteSection(*settings, nullptr, &images));
    // No logo yet: the box says so, its icon drawn as a picture (never a stray letter).
    auto* absent = section.findChild<QLabel*>("logoAbsentTexte");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->text(), "Aucun logo");
    auto* icone = section.findChild<QLabel*>("logoAbsentIcone");
    ASSERT_TRUE(icone);
    EXPECT_TRUE(icone->text().isEmpty());
    EXPECT_FALSE(icone->pixmap().isNull());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString choisi = QString::fromStdString(dir.file("logo.png").string());
    ASSERT_TRUE(picture.save(choisi));
    section.setLogoPicker([choisi] { return std::optional(choisi); });
    section.pickLogo();
    ParametresSection::waitForBackgroundForTests();
    // The full path stays as the logo's value after the failed import. That is how the next save
    // can tell that the picture still has to be imported, and from where.
    EXPECT_EQ(section.logoValue(), choisi);
    EXPECT_EQ(settings->parametresGeneraux()->identite.logoPath, choisi.toStdString()) << "saved with the picked path";

    // Frees the name so that the folder can be created again. The edit that follows touches
    // another field, which shows that the retry comes from the save itself and needs no second
    // pick.
    std::filesystem::remove(logos);
    typeInto(section.findChild<ParamTextInput*>("raisonSociale"), "Quincaillerie");
    ParametresSection::waitForBackgroundForTests();
    const std::string nom = section.logoValue().toStdString();
    EXPECT_TRUE(ImageSyncService::isManagedFilename(nom)) << nom;
    EXPECT_TRUE(std::filesystem::exists(images.localDir("logos") / nom));
    EXPECT_EQ(settings->parametresGeneraux()->identite.logoPath, nom);
    EXPECT_EQ(settings->parametresGeneraux()->identite.raisonSociale, "Quincaillerie");

    // By now the record holds the managed name. One more save must leave that name as it is,
    // neither going back to the picked path nor making a new name.
    typeInto(section.findChild<ParamTextInput*>("raisonSociale"), "Quincaillerie Bis");
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(settings->parametresGeneraux()->identite.logoPath, nom) << "a later save keeps the name, not the path";
    images.waitForUploads();
}

TEST_F(ParametresSectionsTest, InterfaceShowsTheDefaultsAndSavesTheLastValidDecimals) {
    auto& s = show(new InterfaceSection(*settings, true));
    EXPECT_EQ(s.layoutAccueil(), "classique");
    EXPECT_TRUE(s.findChild<InterfaceLayoutTile*>("layoutTile_classique")->isSelected());
    EXPECT_FALSE(s.findChild<InterfaceLayoutTile*>("layoutTile_dashboard")->isSelected());
    EXPECT_FALSE(s.findChild<QWidget*>("reserveAdministrateurs"));

    // The field passes through "3", which is a number, and "3x", which is not. The save keeps the
    // last text that could be read, hence 3.
    typeInto(s.findChild<ParamTextInput*>("affichageDecimales"), "3x");
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(service->getParametres()->interfaceUI.affichageDecimales, 3);

    QTest::mouseClick(s.findChild<InterfaceLayoutTile*>("layoutTile_dashboard"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(service->getParametres()->interfaceUI.layoutAccueil, "dashboard");
    EXPECT_EQ(service->getParametres()->interfaceUI.affichageDecimales, 3) << "saves carry every working value";
}

// Another user reads the shop-wide settings and changes none: the home's
// layout and theme, the decimals, the switches and the whole security
// section apply to every user.
TEST_F(ParametresSectionsTest, AnotherUserSeesTheShopWideSettingsReadOnly) {
    // The second argument says whether the user is an administrator; false gives the read-only
    // form of the section.
    auto& s = show(new InterfaceSection(*settings, false));
    EXPECT_FALSE(s.findChild<QWidget*>("visibilityCard")) << "the visibility card is for administrators";
    EXPECT_FALSE(s.findChild<ParamTextInput*>("affichageDecimales")->isEnabled());
    EXPECT_FALSE(s.findChild<InterfaceLayoutTile*>("layoutTile_dashboard")->isEnabled());
    // Looked up by type alone, so this is the first ParamDropdown found in the section. Another
    // dropdown placed ahead of it would change what this line checks.
    EXPECT_FALSE(s.findChild<ParamDropdown*>()->isEnabled()) << "the home's theme";
    EXPECT_TRUE(s.findChild<QWidget*>("reserveAdministrateurs"));
    // Qt does not pass mouse clicks to a disabled widget. The wait gives a save that started by
    // mistake time to reach the database before the layout is read.
    QTest::mouseClick(s.findChild<InterfaceLayoutTile*>("layoutTile_dashboard"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(service->getParametres()->interfaceUI.layoutAccueil, "classique");

    // This call destroys the interface section, so `s` is dead from here on.
    auto& securite = show(new SecuriteSection(*settings, false));
    for (const char* reglage : {"verrouillageAutomatique", "delaiVerrouillage", "notificationsEmail", "emailNotifications"})
        EXPECT_FALSE(securite.findChild<QWidget*>(reglage)->isEnabled()) << reglage;
}

TEST_F(ParametresSectionsTest, TheVisibilityCardHidesCategoriesByTheirHiddenNameAndModuleCodes) {
    auto& s = show(new InterfaceSection(*settings, true));
    ASSERT_TRUE(s.findChild<QWidget*>("visibilityCard"));
    auto* rh = s.findChild<ParamSwitch*>("category_RH");
    ASSERT_TRUE(rh) << "human resources are hidden as \"RH\"";
    EXPECT_TRUE(rh->value());
    EXPECT_TRUE(s.findChild<ParamSwitch*>("module_pointage"));

    // The switches say what is visible while the record lists what is hidden: turning one off adds
    // its name to the list, and turning it on again takes the name out. The last check, an empty
    // list, shows that the second flip undoes the first.
    flip(&s, "category_RH");
    flip(&s, "module_crm_leads");
    auto stored = service->getParametresModules();
    EXPECT_EQ(stored->hiddenCategories, std::vector<std::string>{"RH"});
    EXPECT_EQ(stored->hiddenModuleCodes, std::vector<std::string>{"crm_leads"});
    EXPECT_FALSE(rh->value()) << "redrawn from the module settings";

    flip(&s, "category_RH");
    EXPECT_TRUE(service->getParametresModules()->hiddenCategories.empty());
}

TEST_F(ParametresSectionsTest, SecuritySavesEachFieldAndKeepsTheAddressWhenNotificationsGoOff) {
    auto& s = show(new SecuriteSection(*settings, true));
    typeInto(s.findChild<ParamTextInput*>("delaiVerrouillage"), "-5");
    typeInto(s.findChild<ParamTextInput*>("emailNotifications"), "pas une adresse");
    ParametresSection::waitForBackgroundForTests();
    auto stored = service->getParametres()->securite;
    // Neither field is validated. A negative delay and a text that is not an address are stored
    // exactly as typed.
    EXPECT_EQ(stored.delaiVerrouillage, -5);
    EXPECT_EQ(stored.emailNotifications, "pas une adresse");
    EXPECT_FALSE(MessageBar::of(&s)->isShowing()) << "a save that works says nothing";
}

TEST_F(ParametresSectionsTest, ARemovedMessagingModuleStaysRemovedAfterAReload) {
    auto& s = show(new MessagerieSectionModule(*settings, true));
    EXPECT_TRUE(s.moduleActive());
    // Answers yes in place of the confirmation dialog, which would otherwise wait for a user.
    s.setConfirmer([] { return true; });
    s.supprimerModule();
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(MessageBar::of(&s)->text(), "Module supprimé");

    settings->chargerParametres();  // the completion pass of the module list
    // After the reload the module must be both inactive and listed among the hidden codes. Were it
    // switched back on by the reload, a removal would last only until the next start.
    EXPECT_FALSE(settings->isModuleActive("messagerie"));
    EXPECT_TRUE(settings->parametresModules()->isModuleCodeHidden("messagerie"));
    auto& again = show(new MessagerieSectionModule(*settings, true));
    EXPECT_FALSE(again.moduleActive());
}

// What acts for every user is an administrator's: another user sees the
// switch, the removal, the sounds, the retention and the file size disabled.
TEST_F(ParametresSectionsTest, TheMessagingSettingsAreAnAdministratorsOnly) {
    // The administrator argument is left out here, and its default gives the restricted form.
    auto& s = show(new MessagerieSectionModule(*settings));
    EXPECT_FALSE(s.findChild<QWidget*>("moduleActif")->isEnabled());
    EXPECT_FALSE(s.findChild<QPushButton*>("supprimerModule")->isEnabled());
    for (const char* name : {"notificationsSonores", "conservationSlider", "tailleSlider"})
        EXPECT_FALSE(s.findChild<QWidget*>(name)->isEnabled()) << name;
    // The module settings are compared as one JSON value, so a change to any key, not just the
    // retention, makes the check fail.
    const Json avant = service->getParametresModules()->toJson();
    // setValue works on a disabled slider, as disabling blocks user input and not calls from code.
    // This tests that the section itself refuses the save, beyond the greyed-out control. The
    // direct call to supprimerModule() below does the same for the removal.
    s.conservationSlider()->setValue(71);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(service->getParametresModules()->toJson(), avant) << "nothing saved for another user";
    s.setConfirmer([] { return true; });
    s.supprimerModule();
    ParametresSection::waitForBackgroundForTests();
    EXPECT_TRUE(s.moduleActive());
    EXPECT_FALSE(settings->parametresModules()->isModuleCodeHidden("messagerie"));
    auto& admin = show(new MessagerieSectionModule(*settings, true));
    EXPECT_TRUE(admin.findChild<QWidget*>("moduleActif")->isEnabled());
    EXPECT_TRUE(admin.findChild<QPushButton*>("supprimerModule")->isEnabled());
}

TEST_F(ParametresSectionsTest, MessagingSavesWholeStopsAndDropsOtherKeys) {
    ParametresModules m = *settings->parametresModules();
    // Plants an extra key in the messaging settings, so that the comparison further down can show
    // that a save drops it.
    for (auto& x : m.modules)
        if (x.id == "messagerie") x.parametresSpecifiques["ancienneCle"] = 1;
    settings->sauvegarderParametresModules(m);
    const auto hiddenBefore = settings->parametresModules()->hiddenModuleCodes;

    auto& s = show(new MessagerieSectionModule(*settings, true));
    EXPECT_EQ(s.conservationMessages(), 90);
    // The slider counts stops and not the stored amount: stop 71 is saved as 365, while stops 1
    // and 23 stand for 12 and 122. The size slider has no such conversion, and its 100 is stored
    // as 100.
    s.conservationSlider()->setValue(71);
    s.tailleSlider()->setValue(100);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(MessagerieSectionModule::conservationAtStop(1), 12);
    EXPECT_EQ(MessagerieSectionModule::conservationAtStop(23), 122);
    const auto storedModules = service->getParametresModules();
    for (const auto& x : storedModules->modules) {
        if (x.id != "messagerie") continue;
        // Compares the complete object. The leftover "ancienneCle" would make it fail, and so
        // would a missing key for the sounds, which this test never touches.
        EXPECT_EQ(x.parametresSpecifiques,
                  (Json{{"notificationsSonores", true}, {"conservationMessages", 365}, {"tailleFichierMax", 100}}));
    }
    EXPECT_EQ(service->getParametresModules()->hiddenModuleCodes, hiddenBefore);
    EXPECT_EQ(MessageBar::of(&s)->text(), "Module messagerie mise à jour");
}

TEST_F(ParametresSectionsTest, AFailedSaveShowsItsErrorAndKeepsTheUsersValue) {
    // Server mode off: no database, no connection; the load fell back to defaults.
    service->switchToClientMode();
    // A second database service on its own directory, which is never opened, so the section below
    // works with a ParametresService that has nothing loaded to save into.
    IsarDatabaseService noDatabase{{.directory = dir.path() / "none", .preferences = &prefs, .repository = &repo}};
    ParametresService offline{{.database = &noDatabase, .connection = &connection}};
    offline.chargerParametres();

    auto& s = show(new SecuriteSection(offline, true));
    flip(&s, "verrouillageAutomatique");
    // The switch starts on. Its new position stays in the working values even though the save was
    // refused, so the user's choice is not thrown away with the error.
    EXPECT_FALSE(s.working().verrouillageAutomatique);
    EXPECT_EQ(MessageBar::of(&s)->text(),
              QString(ParametresSection::kSaveErrorPrefix) + ParametresService::kNotLoaded);
    EXPECT_EQ(MessageBar::of(&s)->kind(), MessageKind::failure);

    auto& m = show(new MessagerieSectionModule(offline, true));
    flip(&m, "moduleActif");
    EXPECT_EQ(MessageBar::of(&m)->text(),
              QString(ParametresSection::kSaveErrorPrefix) + ParametresService::kNotLoaded);
}

TEST_F(ParametresSectionsTest, ExchangeRatesKeepTheIdentityAndApplyTheCurrencyOnlyOnceStored) {
    // The currency constants are static and shared by every test in the process. They are reset
    // here so that earlier tests cannot influence the result, and again at the end for those that
    // follow.
    AppConstants::resetToDefaults();
    ParametresGeneraux g = *settings->parametresGeneraux();
    g.identite.raisonSociale = "Boutique Alpha";
    g.identite.devisePrincipale = "CHF";  // outside the list
    settings->sauvegarderParametresGeneraux(g);

    auto& s = show(new TauxChangeSection(*settings));
    // With "CHF" stored, the list falls back to showing the CFA franc. What is shown and what is
    // stored differ on purpose: saving other fields must not replace the stored code with the
    // displayed one.
    EXPECT_EQ(s.deviseList()->combo()->currentText(), "Franc CFA BEAC (FCFA)");
    EXPECT_EQ(s.findChild<ParamTextInput*>("devise2_taux")->text(), "655,957");
    // Goes in as one edit; typed, it would pass through 6, 65 and 655, each a readable rate of its
    // own.
    pasteInto(s.findChild<ParamTextInput*>("devise2_taux"), "655,5");
    typeInto(s.findChild<ParamTextInput*>("devise3_code"), "gbp");
    ParametresSection::waitForBackgroundForTests();
    auto stored = *service->getParametres();
    EXPECT_DOUBLE_EQ(stored.tauxChange.tauxDevise2, 655.5) << "a decimal comma reads";
    EXPECT_EQ(stored.tauxChange.devise3, "GBP");
    EXPECT_EQ(stored.identite.devisePrincipale, "CHF") << "written back until the user picks one";

    // Sent by hand because QComboBox emits activated when a user picks an entry, and not when code
    // changes the index.
    emit s.deviseList()->combo()->activated(2);  // "Euro (€)"
    ParametresSection::waitForBackgroundForTests();
    stored = *service->getParametres();
    EXPECT_EQ(stored.identite.devisePrincipale, "EUR");
    EXPECT_EQ(stored.identite.raisonSociale, "Boutique Alpha");
    EXPECT_EQ(AppConstants::currencySymbol, "€");
    AppConstants::resetToDefaults();
}

TEST_F(ParametresSectionsTest, NumberingSavesEachKindAndKeepsTheLastValidCounter) {
    auto& s = show(new NumerotationSection(*settings));
    {  // an empty prefix is accepted
        // typeInto cannot empty a field: with an empty string it would press no key and leave the
        // selected text in place. Backspace on the selection removes it.
        auto* edit = static_cast<QLineEdit*>(s.findChild<ParamTextInput*>("prefixe_1")->editor());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        edit->clearFocus();
    }
    // Passes through "-", "-4", "-4." and "-4.5". Of these, "-4" alone is a whole number, so the
    // counter stays at -4.
    typeInto(s.findChild<ParamTextInput*>("compteur_1"), "-4.5");
    flip(&s, "reinitialisation_3");
    ParametresSection::waitForBackgroundForTests();
    const auto stored = service->getParametres()->numerotation;
    EXPECT_EQ(stored.tickets.prefixe, "");
    EXPECT_EQ(stored.tickets.compteur, -4) << "\"-4.\" and \"-4.5\" do not read";
    EXPECT_FALSE(stored.devis.reinitialisationAnnuelle);
    // This kind was not edited. Its prefix shows that saving the other kinds leaves it alone.
    EXPECT_EQ(stored.factures.prefixe, "FAC");
}

TEST_F(ParametresSectionsTest, AccountingSwitchReachesTheModuleListAfterTheGeneralSettings) {
    auto& s = show(new ComptabiliteSection(*settings));
    EXPECT_TRUE(s.comptabiliteActive());
    // One switch feeds two records, the general settings and the active flag in the module list.
    // flip() waits for the background work, so both can be read straight away, first through the
    // service's own view and then from the database.
    flip(&s, "comptabiliteActive");
    EXPECT_FALSE(service->getParametres()->comptabilite.comptabiliteActive);
    EXPECT_FALSE(settings->isModuleActive("comptabilite"));
    const auto modules = service->getParametresModules();
    for (const auto& m : modules->modules)
        if (m.id == "comptabilite") {
            EXPECT_FALSE(m.active);
        }
    EXPECT_TRUE(s.findChild<QLabel*>("comptabiliteStatus")->text().startsWith("✗"));
}

TEST(AproposSection, VersionAndYear) {
    AproposSection s;
    EXPECT_EQ(s.findChild<QLabel*>("versionBadge")->text(), QString("Version ") + applicationVersion());
    EXPECT_EQ(s.findChild<QLabel*>("value_Version")->text(), QString(applicationVersion()));
    // The year is passed in, so the check does not depend on the clock.
    EXPECT_TRUE(AproposSection::legalLine(2031).contains("2031"));
}


TEST(ImpressionSectionRules, PrinterItemsAndTheStoredFormat) {
    // The list begins with "demander", then come the system's printers, then those stored names
    // that are not yet in it. A stored name that is already listed is not repeated, and with no
    // printers at all "demander" is still offered.
    EXPECT_EQ(ImpressionSection::printerItems({"HP", "Epson"}, "demander", "demander"),
              (QStringList{"demander", "HP", "Epson"}));
    EXPECT_EQ(ImpressionSection::printerItems({"HP"}, "Ancienne", "HP"), (QStringList{"demander", "HP", "Ancienne"}))
        << "a stored printer the system no longer reports stays selectable";
    EXPECT_EQ(ImpressionSection::printerItems({}, "demander", "Bureau"), (QStringList{"demander", "Bureau"}));
    // The arguments are the ticket and A4 switches, in that order. Ticket wins when both are on;
    // A4 is the result when it is the one left.
    EXPECT_EQ(ImpressionSection::formatImpressionOf(true, true), "ticket");
    EXPECT_EQ(ImpressionSection::formatImpressionOf(false, true), "a4");
    EXPECT_EQ(ImpressionSection::formatImpressionOf(true, false), "ticket");
}

TEST_F(ParametresSectionsTest, PrintingKeepsOneFormatActiveAndStoresTheDerivedFormat) {
    // The function supplies the printer names, so the result does not depend on the machine. The
    // wait lets the list arrive before the switches are used.
    auto& s = show(new ImpressionSection(*settings, [] { return std::vector<std::string>{"HP"}; }));
    ParametresSection::waitForBackgroundForTests();
    // A4 goes on before Ticket goes off. The other way round, Ticket would be the last active
    // format and the section would refuse to turn it off, as it does for A4 further down.
    flip(&s, "formatA4");
    flip(&s, "formatTicket");
    auto stored = service->getParametres()->impression;
    EXPECT_FALSE(stored.formatTicketActif);
    EXPECT_TRUE(stored.formatA4Actif);
    EXPECT_EQ(stored.formatImpression, "a4");

    flip(&s, "formatA4");
    EXPECT_EQ(MessageBar::of(&s)->text(), "Au moins un format doit rester actif: Ticket ou A4.");
    EXPECT_TRUE(s.findChild<ParamSwitch*>("formatA4")->value()) << "the switch does not move";
    EXPECT_TRUE(service->getParametres()->impression.formatA4Actif) << "nothing saved";
}

TEST_F(ParametresSectionsTest, PrintingListsAStoredPrinterAndRefillsAnEmptiedPassTitle) {
    settings->sauvegarderParametresGeneraux([&] {
        auto g = *settings->parametresGeneraux();
        g.impression.imprimanteTicketParDefaut = "Ancienne";
        // The pass title belongs to a block that is hidden while this is off, and the keys sent
        // below need a visible field that can take the focus.
        g.impression.impressionPass = true;
        return g;
    }());
    auto& s = show(new ImpressionSection(*settings, [] { return std::vector<std::string>{"HP"}; }));
    ParametresSection::waitForBackgroundForTests();
    // The three entries are "demander", "HP" and the stored "Ancienne", which the supplied list
    // does not contain.
    EXPECT_EQ(s.ticketPrinter()->combo()->count(), 3);
    EXPECT_EQ(s.ticketPrinter()->combo()->currentText(), "Ancienne");
    EXPECT_EQ(s.ticketHint()->text(), "Les impressions Ticket utiliseront cette imprimante.");
    EXPECT_EQ(s.a4Hint()->text(), "Le systeme demandera l'imprimante au moment d'imprimer.");

    auto* edit = static_cast<QLineEdit*>(s.findChild<ParamTextInput*>("titrePass")->editor());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // The default title is put back when the emptied field is left, so the database never ends up
    // with a blank one here.
    edit->clearFocus();
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(service->getParametres()->impression.titrePass, "PASS D'ENTREE");
    flip(&s, "impressionPass");
    // isVisibleTo tells whether the block would show if the section did, so the answer does not
    // depend on the state of the window.
    EXPECT_FALSE(s.findChild<QWidget*>("passBlock")->isVisibleTo(&s));
    EXPECT_EQ(service->getParametres()->impression.titrePass, "PASS D'ENTREE") << "kept while hidden";
}

}  // namespace
}  // namespace tavrin::parametres
