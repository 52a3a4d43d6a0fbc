/*
 * Drives the settings screen as a user would, by clicks, keys and search text, and checks the
 * menu, the chosen section and what reaches the database. Most tests go through the fixture's
 * open(), which returns once the background work has ended, so the menu can be read straight away.
 * The others build their own screen for a refresh counter, a back arrow, an early close or a
 * client machine. Since loads and saves run on workers, a wait has to stand between an action and
 * the check of its result.
 */
#include "features/parametres/screens/parametres_screen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

#include "closed_mid_work_table.h"
#include "core/audit/audit_service.h"
#include "core/repository/dadud_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_load.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/interface_section.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_section.h"
#include "features/users/services/user_service.h"
#include "lan_site_machines.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {
namespace {

// The settings screen over a real database file of a server machine.
class ParametresScreenTest : public testing::DatabaseServiceTest {
protected:
    // The base fixture creates the database service, so it has to run before the settings service
    // takes the pointer.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        settingsOwner = std::make_unique<ParametresService>(
            ParametresService::Options{.database = service.get(), .connection = &connection});
    }
    // The screen goes first because it uses the settings service, then the workers are drained,
    // and only then does the database under them close.
    void TearDown() override {
        screen.reset();
        ParametresSection::waitForBackgroundForTests();
        DatabaseServiceTest::TearDown();
    }
    // Shows a screen and waits for its load. The new screen is built before the assignment
    // destroys the previous one, so a reference from an earlier call is dead after the next.
    ParametresScreen& open(bool admin, std::optional<QString> moduleCode = std::nullopt,
                           std::optional<QString> initialSection = std::nullopt) {
        screen = std::make_unique<ParametresScreen>(ParametresScreen::Options{
            .moduleCode = moduleCode,
            .initialSection = initialSection,
            .onBack = [this] { ++backs; },
            .service = &settings(),
            .isAdmin = [admin] { return admin; }});
        screen->resize(1280, 800);
        screen->show();
        ParametresSection::waitForBackgroundForTests();
        return *screen;
    }

    // Declaration order matters: members are destroyed in reverse, so the screen goes before the
    // settings service, that before the connection, and the connection before the key store it
    // points to.
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<ParametresService> settingsOwner;
    ParametresService& settings() { return *settingsOwner; }
    std::unique_ptr<ParametresScreen> screen;
    int backs = 0;
};

// The screen deleted as it loads, and after each of its sections was
// opened in turn (each loads or writes on a worker).
TEST_F(ParametresScreenTest, TheScreenClosedAsItsWorkStarts) {
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    // The cast makes the lambda return QWidget*, the base type that the table's callback also
    // receives.
    const auto make = [this] {
        return static_cast<QWidget*>(new ParametresScreen(
            ParametresScreen::Options{.service = &settings(), .isAdmin = [] { return true; }}));
    };
    // One wait is not enough: a finished settings load leads to a section being opened, and that
    // section can start work of its own.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            ParametresSection::waitForBackgroundForTests();
            ScreenLoad::waitForTests();
        }
    };
    std::size_t sections = 0;
    tavrin::testing::closedMidWorkRunTable(pile,
                                           {{"settings load", make},
                                            {"every settings section opened in turn", make,
                                             [&](QWidget* w) {
                                                 // The table hands back the widget built by make, so
                                                 // the downcast holds. The count is kept outside the
                                                 // callback because the screen is gone by the time it
                                                 // is checked.
                                                 auto* s = static_cast<ParametresScreen*>(w);
                                                 sections = s->menu().size();
                                                 for (int i = 0; i < static_cast<int>(sections); ++i) s->select(i);
                                             },
                                             true}},
                                           settle);
    // Catches an empty run: with a menu not yet loaded the loop above would select nothing and the
    // count would stay 0.
    EXPECT_GT(sections, 5u) << "an administrator's menu";
}

// Nine texts are shown, five titles and four headers, while the footer counts the titles alone.
// Categories without a visible section, such as Commerce, get no header. The "pos" code leads to
// "ventes", which this menu lacks, so the choice falls back to "interface".
TEST_F(ParametresScreenTest, ANonAdministratorSeesFiveSectionsUnderTheirHeaders) {
    auto& s = open(false, QString("pos"));
    EXPECT_FALSE(s.isLoading());
    EXPECT_EQ(s.sidebar()->shownTexts(), (QStringList{"GÉNÉRAL", "Interface", "Sécurité", "SERVICES", "Messagerie",
                                                       "SYNC", "Synchronisation", "INFO", "À propos"}));
    EXPECT_EQ(s.sidebar()->footerText(), "5 sections");
    EXPECT_EQ(s.selectedKey(), "interface") << "the point of sale's section is not among them";
    ASSERT_TRUE(s.currentSection());
    EXPECT_EQ(s.currentSection()->objectName(), "section_interface");
}

TEST_F(ParametresScreenTest, TheCallingModuleAndTheInitialSectionChooseTheSection) {
    struct Case {
        std::optional<QString> code, initial;
        std::string key;
    };
    // An initial section wins over the module code: "pos" with "synchronisation" opens the latter.
    // An empty initial section counts as none, so "pos" with "" still gives "ventes".
    const Case cases[] = {
        {QString("pos"), std::nullopt, "ventes"},
        {QString("fournisseurs"), std::nullopt, "identite"},
        {QString("donnees_export"), std::nullopt, "donnees"},
        {QString("apropos"), std::nullopt, "apropos"},  // a code outside the table is a key
        {QString("pos"), QString("synchronisation"), "synchronisation"},
        {QString("pos"), QString(""), "ventes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open(true, c.code, c.initial).selectedKey(), c.key)
            << c.code.value_or("-").toStdString() << " / " << c.initial.value_or("-").toStdString();
    }
    // The mapping is static and needs no screen; here the module code and the section key differ.
    EXPECT_EQ(ParametresScreen::sectionKeyForModuleCode("commandes_rdv"), "commandes");
}

TEST_F(ParametresScreenTest, SearchFiltersByTitleOrCategory) {
    auto& s = open(true);
    EXPECT_EQ(s.sidebar()->footerText(), "20 sections");
    auto* search = s.findChild<QLineEdit*>("searchController");
    ASSERT_TRUE(search);

    // The text is trimmed to "fin", which none of the three titles contains: they match through
    // their category, Finance. Results come as a flat list without headers.
    search->setText("  fin ");
    EXPECT_EQ(s.sidebar()->shownTexts(), (QStringList{"Comptabilité", "Taux de Change", "Numérotation"}));
    EXPECT_EQ(s.sidebar()->footerText(), "3 résultats");

    search->setText("mongo");
    EXPECT_EQ(s.sidebar()->footerText(), "1 résultat");

    // No match empties the list and quotes the query back; zero takes the singular in French.
    search->setText("zzz");
    EXPECT_TRUE(s.sidebar()->shownTexts().isEmpty());
    EXPECT_EQ(s.sidebar()->footerText(), "0 résultat");
    EXPECT_EQ(s.sidebar()->findChild<QLabel*>("emptyQuery")->text(), "\"zzz\"");

    // Spaces alone trim to an empty query, which brings back the grouped menu with its headers.
    search->setText("   ");
    EXPECT_EQ(s.sidebar()->shownTexts().first(), "GÉNÉRAL");
    EXPECT_EQ(s.sidebar()->footerText(), "20 sections");
}

TEST_F(ParametresScreenTest, ASwitchedOffModuleCarriesALockAndStillOpens) {
    // The settings are loaded first because the modules are dereferenced on the next line. The
    // switch is saved before the screen opens, so that its load finds the module off.
    settings().chargerParametres();
    ParametresModules m = *settings().parametresModules();
    for (auto& x : m.modules)
        if (x.id == "pointage") x.active = false;
    settings().sauvegarderParametresModules(m);

    auto& s = open(true);
    // Looked up by key, since the sidebar addresses items by their position in the menu, not by
    // their name.
    int pointage = -1;
    for (int i = 0; i < static_cast<int>(s.menu().size()); ++i)
        if (s.menu()[static_cast<std::size_t>(i)].key == "pointage") pointage = i;
    ASSERT_GE(pointage, 0);
    ASSERT_TRUE(s.sidebar()->item(pointage));
    EXPECT_TRUE(s.sidebar()->item(pointage)->hasLockBadge());
    EXPECT_FALSE(s.sidebar()->item(0)->hasLockBadge());
    // The lock is a mark, not a barrier: the click still has to select the section.
    QTest::mouseClick(s.sidebar()->item(pointage), Qt::LeftButton);
    EXPECT_EQ(s.selectedKey(), "pointage");
}

TEST_F(ParametresScreenTest, EscapeRunsTheBackCallback) {
    auto& s = open(false);
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(s.findChild<QToolButton*>("backButton"), nullptr) << "inside a shell, the shell's arrow leads back";
}

// Shown from the sign-in screen, with no shell around it, the screen has a
// back arrow of its own.
TEST_F(ParametresScreenTest, WithoutAShellTheBackArrowRunsTheBackCallback) {
    // A local screen, because open() leaves backButton off. It is destroyed when the test body
    // ends, before TearDown releases what it uses.
    ParametresScreen s({.initialSection = QStringLiteral("synchronisation"), .onBack = [this] { ++backs; },
                        .backButton = true, .service = &settings(), .isAdmin = [] { return false; }});
    s.resize(1280, 800);
    s.show();
    ParametresSection::waitForBackgroundForTests();
    auto* back = s.findChild<QToolButton*>("backButton");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), "Retour");
    back->click();
    EXPECT_EQ(backs, 1);
}

TEST_F(ParametresScreenTest, LeavingASectionBySidebarCommitsTheFieldBeingEdited) {
    auto& s = open(true, std::nullopt, QString("securite"));
    // Without an active window the field would not truly gain focus, and the test is about a field
    // still being edited.
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    auto* delai = s.currentSection()->findChild<ParamTextInput*>("delaiVerrouillage");
    ASSERT_TRUE(delai);
    auto* edit = static_cast<QLineEdit*>(delai->editor());
    edit->setFocus();
    // With the old value selected, the typed digits replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "30x");  // "x" does not read: 30 stays

    // A sidebar item accepts no keyboard focus, so the value has to be committed by leaving the
    // section, not by the click drawing focus away.
    QTest::mouseClick(s.sidebar()->item(1), Qt::LeftButton);  // "Interface", after "Entreprise"
    ParametresSection::waitForBackgroundForTests();

    EXPECT_EQ(s.selectedKey(), "interface");
    // Read from the database service rather than from the screen, to show that the value was
    // stored.
    ASSERT_TRUE(service->getParametres());
    EXPECT_EQ(service->getParametres()->securite.delaiVerrouillage, 30);
}

// The data repository's refresh counter reloads the shown screen without its
// loading view; a hidden screen does not listen.
TEST_F(ParametresScreenTest, TheRefreshCounterReloadsTheShownScreenSilently) {
    PostedValueNotifier<int> counter{0};
    // Captured by reference below, so flipping it changes the rights that the next load reads.
    bool admin = false;
    screen = std::make_unique<ParametresScreen>(ParametresScreen::Options{
        .service = &settings(),
        .isAdmin = [&admin] { return admin; },
        .watchRefresh = ParametresScreen::refreshWatcher(&counter)});
    screen->resize(1280, 800);
    screen->show();
    ParametresSection::waitForBackgroundForTests();
    ASSERT_EQ(screen->menu().size(), 5u);

    // A reload alternates between the event loop and a worker: the posted change, the load, then
    // its result. Each round serves both sides, and the repeats let one step start the next.
    auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            ParametresSection::waitForBackgroundForTests();
            QCoreApplication::processEvents();
        }
    };
    admin = true;
    bool sawLoading = false;
    // The notifier posts its change, so events must run once before the screen can react. The flag
    // is read before settle(), when a load that was not silent would still show as loading.
    counter.set(1);
    QCoreApplication::processEvents();
    sawLoading = screen->isLoading();
    settle();
    EXPECT_FALSE(sawLoading);
    EXPECT_EQ(screen->menu().size(), 20u) << "the new rights are read again";
    EXPECT_FALSE(screen->isLoading());

    // Hidden before the rights change: a reload would shrink the menu from 20 sections to 5, so a
    // count still at 20 proves that none ran.
    screen->hide();
    admin = false;
    counter.set(2);
    settle();
    EXPECT_EQ(screen->menu().size(), 20u) << "a hidden screen does not reload";

}

// With TAVRIN_SCREENSHOT_DIR set (under Xvfb with the xcb platform) the
// screen of an administrator and of another user is saved there.
TEST_F(ParametresScreenTest, PicturesOfBothKindsOfUser) {
    for (bool admin : {true, false}) {
        auto& s = open(admin, std::nullopt, QString(admin ? "interface" : "securite"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        const QImage shot = s.grab().toImage();
        // grab() works in device pixels, so this size holds at a pixel ratio of 1; at 2 it would
        // be 2560 by 1600.
        ASSERT_EQ(shot.size(), QSize(1280, 800));
        const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
        // Without the variable the screen is still rendered and measured, and nothing is written
        // to disk.
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            const QString name = admin ? "/parametres_admin.png" : "/parametres_utilisateur.png";
            ASSERT_TRUE(shot.save(QString::fromLocal8Bit(dir) + name));
        }
    }
}

// A cashier signed in at a client machine's till: the screen shows the
// sections every user has, the shop-wide settings in them read-only (the
// home's layout and the messaging settings included).
TEST(ParametresScreenPosteClient, ACashiersTillShowsAndSavesOnlyWhatItMayChange) {
    // One till permission and no administrator flag, so the five-section menu is expected.
    const users::User caissier{.id = "u-caissier", .username = "caissier", .email = "c@example.fr",
                               .firstName = "Cora", .lastName = "Caisse",
                               .directPermissions = users::PermissionMap{{"pos", {"paiement_encaisser"}}}};
    // The server starts late so that both users are in its database before the till's machine
    // connects.
    struct Site : testing::LanSiteServer {
        explicit Site(const users::User& caissier) : LanSiteServer(StartLater{}) {
            start([&] {
                db.addUser(caissier);
                // The till's machine connects with an administrator's credential.
                db.addUser(users::User{.id = "u-gerant", .username = "gerant", .email = "g@example.fr",
                                       .passwordHash = hashPassword("mdp-gerant"), .isAdmin = true});
            });
        }
        ~Site() { stop(); }
    } site(caissier);
    testing::LanClientMachineInTempDir<> poste{site.url(), {"gerant", "mdp-gerant"}};
    ASSERT_TRUE(poste.connected);
    // Clears the process-wide identity on every way out, including an ASSERT that returns early,
    // so that later tests do not inherit the cashier.
    struct Identite {
        ~Identite() { AuditService::clearIdentity(); }
    } remise;
    AuditService::setIdentity(caissier.id, caissier.fullName());
    ParametresService settings({.database = &poste.db, .connection = &poste.connection});
    {
        // The connection uses the manager's credential while the rights come from the cashier;
        // what is disabled below must therefore follow the signed-in user. The inner block
        // destroys the screen while the settings service still lives.
        ParametresScreen screen({.initialSection = QString("interface"),
                                 .service = &settings,
                                 .isAdmin = [&] { return users::UserService::isEffectiveAdmin(caissier); }});
        screen.resize(1280, 800);
        screen.show();
        ParametresSection::waitForBackgroundForTests();
        std::vector<std::string> cles;
        for (const auto& row : screen.menu()) cles.push_back(row.key);
        EXPECT_EQ(cles, (std::vector<std::string>{"interface", "securite", "messagerie", "synchronisation", "apropos"}));

        ASSERT_TRUE(screen.currentSection());
        QWidget* section = screen.currentSection();
        EXPECT_FALSE(section->findChild<ParamTextInput*>("affichageDecimales")->isEnabled());
        EXPECT_FALSE(section->findChild<InterfaceLayoutTile*>("layoutTile_compact")->isEnabled())
            << "the home's layout is the shop's";
        // Clicking the disabled tile must change nothing at the server. Settings never stored
        // there count as unchanged too, hence the first half of the check.
        QTest::mouseClick(section->findChild<InterfaceLayoutTile*>("layoutTile_compact"), Qt::LeftButton);
        ParametresSection::waitForBackgroundForTests();
        EXPECT_TRUE(!site.db.getParametres() || site.db.getParametres()->interfaceUI.layoutAccueil != "compact");

        // Positions count within this user's own menu: interface 0, securite 1, messagerie 2.
        QTest::mouseClick(screen.sidebar()->item(2), Qt::LeftButton);  // "Messagerie"
        ParametresSection::waitForBackgroundForTests();
        ASSERT_EQ(screen.selectedKey(), "messagerie");
        for (const char* name : {"notificationsSonores", "conservationSlider", "tailleSlider"})
            EXPECT_FALSE(screen.currentSection()->findChild<QWidget*>(name)->isEnabled()) << name;

        QTest::mouseClick(screen.sidebar()->item(1), Qt::LeftButton);  // "Sécurité"
        ParametresSection::waitForBackgroundForTests();
        ASSERT_EQ(screen.selectedKey(), "securite");
        EXPECT_FALSE(screen.currentSection()->findChild<QWidget*>("verrouillageAutomatique")->isEnabled());
    }
    // Work begun by the closed screen may still be running, so it is awaited before the settings
    // service and both machines go.
    ParametresSection::waitForBackgroundForTests();
}

}  // namespace
}  // namespace tavrin::parametres
