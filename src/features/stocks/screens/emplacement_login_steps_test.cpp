// The working location chosen at sign-in, through the real login screen and
// root view offscreen, and the choice screen of the point of sale.
#include "features/stocks/screens/emplacement_login_steps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/widgets/screen_load.h"
#include "core/repository/dadud_service.h"
#include "core/screens/initialization_page.h"
#include "core/services/auth_service.h"
#include "core/startup/root_application.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/screens/emplacement_selection_screen.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/sqlite.h"

namespace tavrin::stocks {
namespace {

using namespace std::chrono_literals;
using users::User;

// Runs both parts at once on the calling thread, so a test can check the outcome on its next line.
// If work throws, done is not run.
void emplacementRunNow(std::function<void()> work, std::function<void()> done) {
    work();
    done();
}

class EmplacementStepsTest : public users::testing::UsersServiceTest {
protected:
    // The base set-up comes first because it provides the service that the loops and the session
    // use.
    void SetUp() override {
        UsersServiceTest::SetUp();
        // The seeded point of sale is left out: each case builds its own.
        for (const auto& e : service->getEmplacements()) service->deleteEmplacement(e.id);
        for (const auto& e : service->getEntrepots()) service->deleteEntrepot(e.id);
        session = std::make_unique<EmplacementSessionService>(*service);
    }
    // The session was built on the fixture's service, so it goes before the base class takes that
    // down.
    void TearDown() override {
        session.reset();
        UsersServiceTest::TearDown();
    }
    // A warehouse with its locations, read back in this order; the default
    // location the database makes is replaced by the given ones.
    void entrepot(const std::string& id, TypeEmplacement type, std::vector<Emplacement> lieux, bool actif = true) {
        Entrepot e{.id = id, .nom = "Site " + id, .code = id, .type = type, .actif = actif};
        service->addEntrepot(e);
        service->deleteEmplacement(Emplacement::defaultIdFor(id));
        for (auto l : lieux) {
            l.entrepotId = id;
            // The default flag is taken off for the add and written by direct SQL afterwards, so
            // whatever addEmplacement does with a default plays no part in the case. lieu("e2d",
            // false, true) thus ends up as a default that is inactive.
            const bool defaut = l.isDefault;
            l.isDefault = false;
            service->addEmplacement(l);
            if (defaut) sql("UPDATE \"EmplacementIsar\" SET isDefault = 1 WHERE businessId = '" + l.id + "';");
        }
    }
    // Mind the order of the two flags: active first, then default.
    static Emplacement lieu(const std::string& id, bool actif, bool defaut) {
        return Emplacement{.id = id, .nom = "Lieu " + id, .isDefault = defaut, .actif = actif};
    }
    // Opens a connection of its own to the database file and closes it when the statement has run,
    // so the change goes in beneath the service.
    void sql(const std::string& statement) {
        SqliteConnection((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite)
            .exec(statement);
    }
    // Reads the user's row from the file itself, which shows that the location was stored and not
    // just held by the session. A user without a row gives an empty string.
    std::string stockeePourUtilisateur(const std::string& userId) {
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        auto& st = c.prepare("SELECT emplacementDeTravailId FROM \"UserIsar\" WHERE businessId = '" + userId + "'");
        return st.step() ? st.columnText(0) : "";
    }
    // Gives the word "aucun" when no location is set, so that cases can compare plain strings.
    std::string actif() const {
        const auto& e = session->emplacementActif();
        return e ? e->id : "aucun";
    }

    std::unique_ptr<EmplacementSessionService> session;
};

// The root view of the application, with the real login screen and the
// location steps over this fixture's database.
class LoginEmplacementTest : public EmplacementStepsTest {
protected:
    // The root view comes after auth and the account, since its login options hand out auth. The
    // main layout is replaced by a bare widget, and layouts counts how often it is asked for.
    void SetUp() override {
        EmplacementStepsTest::SetUp();
        InitializationPage::stepNotifier().set("Démarrage...");
        auth = std::make_unique<AuthService>(AuthService::Options{.database = service.get(),
                                                                  .connection = &connection,
                                                                  .users = users.get(),
                                                                  .lock = lock.get(),
                                                                  .audit = audit.get(),
                                                                  .timeout = 2000ms});
        addAccount(User{.id = "u_awa", .username = "awa", .passwordHash = users::UserService::hashPassword("secret"),
                        .firstName = "Awa"});
        root = std::make_unique<TavrinErpApp>(TavrinErpApp::Options{
            .startup = startup,
            .loginOptions =
                [this] {
                    return LoginScreen::Options{
                        .auth = auth.get(), .preferences = &prefs, .secrets = &keys, .worker = emplacementRunNow};
                },
            .mainLayout =
                [this](QWidget* parent, std::function<void()>) {
                    ++layouts;
                    auto* page = new QWidget(parent);
                    page->setObjectName("mainLayoutStandIn");
                    return page;
                },
            .locationSteps = emplacementLoginSteps({.db = service.get(),
                                                    .session = session.get(),
                                                    .gestionEntrepots = [this] { return gestion; },
                                                    .worker = emplacementRunNow}),
            .users = users.get()});
        root->resize(800, 600);
        root->show();
        // Ends the start-up and moves the test clock on. The tests call signIn straight after
        // this, and it requires the login to be the current page.
        startup->finish({});
        clock->advance(500ms);
    }
    // The root view goes first because its login uses auth and its steps use the session, both
    // released after it.
    void TearDown() override {
        root.reset();
        auth.reset();
        EmplacementStepsTest::TearDown();
    }
    // Null as soon as another page has replaced the login, which is what the assertions on it rely
    // on.
    LoginScreen* login() const { return qobject_cast<LoginScreen*>(root->currentPage()); }
    // The password is fixed, so each account that signs in through here needs the hash of
    // "secret". A failed ASSERT leaves this helper only, not the test that called it.
    void signIn(const QString& name) {
        ASSERT_TRUE(login());
        login()->findChild<QLineEdit*>("usernameController")->setText(name);
        login()->findChild<QLineEdit*>("passwordController")->setText("secret");
        login()->login();
    }
    // Sets the warehouses that awa may use; an empty list sets no limit, as the cases with {}
    // show. The row is changed through the database service, so users is initialised again to pick
    // it up. The account must already exist, as the search result is used without a test.
    void limiterA(std::vector<std::string> ids) {
        auto tous = service->getUsers();
        auto u = *std::find_if(tous.begin(), tous.end(), [](const User& x) { return x.username == "awa"; });
        u.entrepotIds = std::move(ids);
        service->updateUser(u);
        users->initialize();
    }

    InMemorySecureKeyStore lanSecrets;
    InMemorySecureKeyStore keys;
    // Takes the address of lanSecrets, so it is declared after it and destroyed before it.
    DadudService connection{{.preferences = &prefs, .secrets = &lanSecrets}};
    std::unique_ptr<AuthService> auth;
    StartupHandle startup = std::make_shared<StartupResult>();
    std::unique_ptr<TavrinErpApp> root;
    // The steps read this through a lambda at each sign-in, so a test can change it between two
    // sign-ins.
    bool gestion = true;
    int layouts = 0;
};

// All cases share the same five warehouses; only the switch and the user's access differ. In the
// second case P0 is the sole accessible one but inactive, so the result is the same as with the
// switch off. In the fourth the default e2d is inactive, so e2a is taken.
TEST_F(LoginEmplacementTest, TheStepsSetTheWorkingLocationBeforeTheMainLayoutOpens) {
    struct Cas {
        const char* quoi;
        bool gestion;
        std::vector<std::string> acces;
        std::string attendu;
    };
    // E1 a depot, P1 the only active point of sale (P0 inactive), E2 a depot whose default is inactive.
    entrepot("E1", TypeEmplacement::entrepot, {lieu("e1a", true, false), lieu("e1d", true, true)});
    entrepot("P0", TypeEmplacement::pointVente, {lieu("p0d", true, true)}, false);
    entrepot("P1", TypeEmplacement::pointVente, {lieu("p1a", true, false), lieu("p1d", true, true)});
    entrepot("E2", TypeEmplacement::entrepot, {lieu("e2d", false, true), lieu("e2a", true, false)});
    entrepot("E3", TypeEmplacement::entrepot, {lieu("e3x", false, false)});
    const std::vector<Cas> cas = {
        {"switch off: the first active warehouse", false, {}, "e1d"},
        {"no accessible warehouse: as switched off", true, {"P0"}, "e1d"},
        {"one point of sale among the accessible", true, {}, "p1d"},
        {"no point of sale: the first accessible, an inactive default passed over", true, {"E3", "E2"}, "e2a"},
        {"no active location: none set, the layout opens", true, {"E3"}, "aucun"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        gestion = c.gestion;
        limiterA(c.acces);
        // Without this, the location left by the previous case could satisfy the check of the next
        // one.
        session->clear();
        root->showLogin();
        // layouts keeps growing over the loop, so each case compares with the count just before
        // its own sign-in.
        const int avant = layouts;
        signIn("awa");
        EXPECT_EQ(layouts, avant + 1);
        EXPECT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
        EXPECT_EQ(actif(), c.attendu);
        if (c.attendu != "aucun") {
            EXPECT_EQ(stockeePourUtilisateur("u_awa"), c.attendu);
        }
    }
}

// The next sign-in works in its own user's location: one for whom none can
// be chosen gets none, not the location the previous user left.
TEST_F(LoginEmplacementTest, TheNextUserNeverInheritsThePreviousUsersLocation) {
    entrepot("P1", TypeEmplacement::pointVente, {lieu("p1a", true, false), lieu("p1d", true, true)});
    entrepot("E3", TypeEmplacement::entrepot, {lieu("e3x", false, false)});
    gestion = true;
    limiterA({});
    session->clear();
    root->showLogin();
    signIn("awa");
    // An ASSERT, because the second sign-in proves nothing unless the first one has really left a
    // location behind.
    ASSERT_EQ(actif(), "p1d");
    // E3 has a single location and it is inactive, so nothing can be chosen for the second
    // sign-in.
    limiterA({"E3"});
    root->showLogin();  // no sign-out step clears the location
    signIn("awa");
    EXPECT_EQ(actif(), "aucun");
}

// With two active points of sale the user has to decide, so no layout opens and no location is set
// until the button is pressed. The depot E1 is accessible too but does not appear in the list.
TEST_F(LoginEmplacementTest, TwoPointsOfSaleOpenTheChoiceWithEveryAccessibleWarehouse) {
    entrepot("E1", TypeEmplacement::entrepot, {lieu("e1d", true, true)});
    entrepot("P1", TypeEmplacement::pointVente, {lieu("p1d", true, true)});
    entrepot("P2", TypeEmplacement::pointVente, {lieu("p2a", true, false)});
    signIn("awa");
    auto* choix = qobject_cast<EmplacementSelectionScreen*>(root->currentPage());
    ASSERT_TRUE(choix);
    EXPECT_EQ(root->stack()->depth(), 1) << "the login was replaced";
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(actif(), "aucun");
    EXPECT_EQ(choix->listed(), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_FALSE(choix->confirmButton()->isEnabled());
    choix->select("P2");
    // A real mouse click reaches only an enabled button, so this also shows that select has
    // enabled it.
    QTest::mouseClick(choix->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
    // P2 has no default among the given locations, so its first active one is used.
    EXPECT_EQ(actif(), "p2a");
}

TEST_F(LoginEmplacementTest, AFailingReadIsTheSignInsFailureWithTheCredentialsKept) {
    entrepot("P1", TypeEmplacement::pointVente, {lieu("p1d", true, true)});
    // The user table is left intact, so the password is still accepted and the failure comes from
    // reading the locations in the steps that follow.
    sql("DROP TABLE \"EmplacementIsar\";");
    signIn("awa");
    ASSERT_TRUE(login());
    EXPECT_TRUE(login()->errorMessage().startsWith("Erreur lors de la connexion: ")) << login()->errorMessage().toStdString();
    // The login must be usable again after the error, so its busy state has to end.
    EXPECT_FALSE(login()->busy());
    EXPECT_EQ(layouts, 0);
    EXPECT_TRUE(prefs.getBool(LoginScreen::kRememberUser).has_value()) << "the credentials were saved first";
}

// The account must change its password first, so the location steps have to wait: no location is
// set while the change screen shows, and one is set and stored once the change is done.
TEST_F(LoginEmplacementTest, AForcedPasswordChangeRunsTheSameStepsBeforeTheLayout) {
    entrepot("P1", TypeEmplacement::pointVente, {lieu("p1d", true, true)});
    addAccount(User{.id = "u_neuf", .username = "neuf", .passwordHash = users::UserService::hashPassword("secret"),
                    .mustChangePassword = true});
    signIn("neuf");
    QWidget* screen = root->currentPage();
    ASSERT_EQ(screen->objectName(), "changePasswordScreen");
    EXPECT_EQ(actif(), "aucun") << "not before the password is changed";
    screen->findChild<QLineEdit*>("newPasswordController")->setText("nouveau1");
    screen->findChild<QLineEdit*>("confirmPasswordController")->setText("nouveau1");
    screen->findChild<QPushButton*>("changePasswordButton")->click();
    // The checks below would come too early without this wait.
    ScreenLoad::waitForTests();  // the change runs on a worker
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(actif(), "p1d");
    EXPECT_EQ(stockeePourUtilisateur("u_neuf"), "p1d");
}

// The choice screen alone, over the fixture's database.
class SelectionScreenTest : public EmplacementStepsTest {
protected:
    // The account needs no password here, as no case signs in; it is there so that the chosen
    // location has a user row to be stored in.
    void SetUp() override {
        EmplacementStepsTest::SetUp();
        addAccount(User{.id = "u_awa", .username = "awa", .firstName = "Awa"});
    }
    // openNext just counts, so nothing replaces the screen and a test can still inspect it after a
    // successful confirmation. The lambda holds the fixture, which must outlive the screen.
    std::unique_ptr<EmplacementSelectionScreen> make(std::vector<Entrepot> entrepots) {
        auto s = std::make_unique<EmplacementSelectionScreen>(EmplacementSelectionScreen::Options{
            .user = User{.id = "u_awa"},
            .entrepots = std::move(entrepots),
            .openNext = [this] { ++ouvertures; },
            .db = service.get(),
            .session = session.get(),
            .worker = emplacementRunNow});
        s->resize(1280, 800);
        s->show();
        return s;
    }
    // Makes just the record handed to the screen and writes nothing to the database. A test that
    // confirms a choice also needs the locations, which entrepot() stores.
    static Entrepot site(const std::string& id, TypeEmplacement type) {
        return Entrepot{.id = id, .nom = "Site " + id, .code = id, .type = type};
    }
    int ouvertures = 0;
};

TEST_F(SelectionScreenTest, OnlyPointsOfSaleAreListedAndNothingIsPreselected) {
    auto s = make({site("E1", TypeEmplacement::entrepot), site("P1", TypeEmplacement::pointVente),
                   site("P2", TypeEmplacement::pointVente)});
    EXPECT_EQ(s->listed(), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_FALSE(s->selection());
    EXPECT_FALSE(s->confirmButton()->isEnabled());
    // The depot was passed to the screen, yet selecting it by id is ignored, so the rule holds for
    // calls from code and not for the visible list alone.
    s->select("E1");
    EXPECT_FALSE(s->selection()) << "a depot cannot be chosen";
    s->select("P2");
    EXPECT_TRUE(s->confirmButton()->isEnabled());

    // With depots only, the list is empty: a message takes its place and the button stays
    // disabled.
    auto vide = make({site("E1", TypeEmplacement::entrepot)});
    ASSERT_TRUE(vide->findChild<QLabel*>("posChoiceEmpty"));
    EXPECT_EQ(vide->findChild<QLabel*>("posChoiceEmpty")->text(), "Aucun point de vente actif disponible.");
    EXPECT_FALSE(vide->confirmButton()->isEnabled());
}

TEST_F(SelectionScreenTest, TheActiveDefaultWinsElseTheFirstActiveLocation) {
    struct Cas {
        std::vector<Emplacement> lieux;
        std::string attendu;
    };
    // In the first case C wins although A comes earlier and is active, because C is an active
    // default and the default B is inactive. In the second the only default is inactive, so the
    // order decides and A comes before D.
    const std::vector<Cas> cas = {
        {{lieu("A", true, false), lieu("B", false, true), lieu("C", true, true)}, "C"},
        {{lieu("B", false, true), lieu("A", true, false), lieu("D", true, false)}, "A"},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const std::string id = "P" + std::to_string(i);
        std::vector<Emplacement> lieux;
        for (auto l : cas[i].lieux) {
            // The ids are prefixed with the warehouse's because the rows of the first round are
            // still in the database in the second: A becomes P0A, then P1A.
            l.id = id + l.id;
            lieux.push_back(l);
        }
        entrepot(id, TypeEmplacement::pointVente, lieux);
        auto s = make({site(id, TypeEmplacement::pointVente)});
        s->select(id);
        s->confirmer();
        EXPECT_EQ(actif(), id + cas[i].attendu);
        // The counter belongs to the fixture and is not reset between rounds, so it reads 1 after
        // the first and 2 after the second.
        EXPECT_EQ(ouvertures, static_cast<int>(i) + 1);
        EXPECT_TRUE(s->busy()) << "busy until replaced";
        EXPECT_EQ(stockeePourUtilisateur("u_awa"), id + cas[i].attendu);
    }
}

// Two failures on one screen, one after the other: first a warehouse with no active location, then
// a store that the database refuses. After each the choice stands and the next screen has not been
// opened.
TEST_F(SelectionScreenTest, NoActiveLocationOrAFailingStoreKeepTheSelectionAndEndTheBusyState) {
    entrepot("P1", TypeEmplacement::pointVente, {lieu("x", false, true)});
    entrepot("P2", TypeEmplacement::pointVente, {lieu("y", true, true)});
    auto s = make({site("P1", TypeEmplacement::pointVente), site("P2", TypeEmplacement::pointVente)});
    s->select("P1");
    s->confirmer();
    MessageBar* bar = MessageBar::of(s.get());
    EXPECT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->text(), "Aucun emplacement actif dans cet entrepot.");
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(s->selection()->id, "P1");
    EXPECT_TRUE(s->confirmButton()->isEnabled());
    EXPECT_EQ(ouvertures, 0);

    // Both kinds of write to the user table are made to abort, so the case holds whichever of them
    // the store uses. The triggers come after the first half, which needs no write.
    for (const char* quand : {"INSERT", "UPDATE"})
        sql(std::string("CREATE TRIGGER refus_") + quand + " BEFORE " + quand +
            " ON \"UserIsar\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    s->select("P2");
    s->confirmer();
    EXPECT_TRUE(bar->text().startsWith("Erreur : ")) << bar->text().toStdString();
    // The text raised by the trigger has to reach the user, not just the general prefix.
    EXPECT_TRUE(bar->text().contains("disque plein"));
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(s->selection()->id, "P2");
    EXPECT_EQ(ouvertures, 0);
}

// On a client the location comes from repo, so no warehouse is written to the database first. The
// preference key ends with the user's id, here u_awa, which keeps the choices of several users on
// one machine apart.
TEST_F(SelectionScreenTest, OnAClientTheChoiceIsKeptAsAPreferenceOfTheMachine) {
    becomeClient();
    repo.emplacements = {Emplacement{.id = "c1", .entrepotId = "P1", .nom = "Caisse", .isDefault = true, .actif = true}};
    auto s = make({site("P1", TypeEmplacement::pointVente)});
    s->select("P1");
    s->confirmer();
    EXPECT_EQ(ouvertures, 1);
    EXPECT_EQ(prefs.getString("emplacement_travail_u_awa"), "c1");
}

}  // namespace
}  // namespace tavrin::stocks
