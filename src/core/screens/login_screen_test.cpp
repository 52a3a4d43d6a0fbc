#include "core/screens/login_screen.h"

#include <gtest/gtest.h>

#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QApplication>

#include "core/repository/dadud_service.h"
#include "core/screens/password_screens.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/services/auth_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "platform/preferences.h"
#include "temp_dir.h"
#include "features/users/services/users_test_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

using users::User;
using namespace std::chrono_literals;

// A keychain that keeps its secrets: the persistent case of the screen.
class PersistentKeyStoreStandIn : public InMemorySecureKeyStore {
public:
    // Storage is inherited, so secrets last as long as this object; only the answer about
    // persistence changes, and that decides whether the session-only note appears.
    bool persistent() const override { return true; }
    std::string statusMessage() const override { return {}; }
};

// The sign-in screen driven offscreen over the authentication service,
// which reads the accounts from the stand-in LAN server.
class LoginScreenTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        ASSERT_TRUE(connection.connect(standIn.url(), "poste", ""));
        // Both accounts have the same password and differ in mustChangePassword, so that flag
        // alone explains why one goes to the application and the other to the password change.
        User awa{.id = "u_awa", .username = "awa", .passwordHash = hashPassword("secret"), .firstName = "Awa"};
        User neuf{.id = "u_neuf", .username = "neuf", .passwordHash = hashPassword("secret"), .mustChangePassword = true};
        standIn.setDocument("users.json", Json{{"users", Json::array({awa.toJson(), neuf.toJson()})}});
        standIn.setDocument("permission_groups.json", Json{{"permission_groups", Json::array()}});
        // After the fixture's services exist: none of the process-wide ones.
        auth = std::make_unique<AuthService>(AuthService::Options{.database = service.get(), .connection = &connection,
                                                                  .users = users.get(), .lock = lock.get(),
                                                                  .audit = audit.get(), .timeout = 2000ms});
    }
    // The key store is passed in so a test can choose a persistent or a session-only one, while
    // the preferences are the fixture's. Two screens made in turn with the same store therefore
    // share saved choices, as two runs of the application would.
    std::unique_ptr<LoginScreen> make(SecureKeyStore& store) {
        auto screen = std::make_unique<LoginScreen>(LoginScreen::Options{
            .auth = auth.get(),
            .preferences = &prefs,
            .secrets = &store,
            .identity = [] { return LoginScreen::Identity{"", "Pharmacie du Port"}; },
            .worker = [](std::function<void()> work, std::function<void()> done) {
                // Running both steps on the calling thread means the whole sign-in, result
                // included, is over when the click returns. No test using this helper needs to
                // wait or pump events.
                work();
                done();
            },
            .openApp = [this](const User& u) { opened.push_back("app:" + u.username); },
            .openChangePassword = [this](const User& u) { opened.push_back("change:" + u.username); },
            .openSyncSettings = [this] { opened.push_back("sync"); }});
        screen->resize(1280, 800);
        return screen;
    }
    // Fills both fields and clicks, replacing any text a screen loaded from saved credentials. The
    // object names are a contract with the screen: after a rename findChild returns null and this
    // would dereference it.
    static void signIn(LoginScreen& s, const QString& name, const QString& password) {
        s.findChild<QLineEdit*>("usernameController")->setText(name);
        s.findChild<QLineEdit*>("passwordController")->setText(password);
        QTest::mouseClick(s.findChild<QPushButton*>("signInButton"), Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the authentication service goes before the
    // connection it points to, and the connection before its key store.
    tavrin::testing::LanStandInServer standIn;
    // Kept apart from the screen's keychain, so the connection's secret and the remembered sign-in
    // password never share a store.
    InMemorySecureKeyStore lanSecrets;
    DadudService connection{{.preferences = &prefs, .secrets = &lanSecrets}};
    std::unique_ptr<AuthService> auth;
    PersistentKeyStoreStandIn keychain;
    std::vector<std::string> opened;
};

// Without a runner of its own the screen signs in on the application's
// worker pool: a screen closed while the server is slow to answer lets the
// sign-in end on what it owns, applies nothing, and the pool is joined before
// the services go (a detached thread outlived them).
TEST_F(LoginScreenTest, AScreenClosedMidSignInAppliesNothingAndTheWorkEndsBeforeTheServices) {
    // The delay keeps the accounts read running well after the screen is destroyed; without it the
    // sign-in could finish first and the test would prove nothing.
    standIn.delayGet("users.json", 300ms);
    for (const char* what : {"sign-in", "logo read"}) {
        SCOPED_TRACE(what);
        // No worker is given here, so the work goes to the screens' own pool instead of running
        // inline.
        auto screen = std::make_unique<LoginScreen>(LoginScreen::Options{
            .auth = auth.get(),
            .preferences = &prefs,
            .secrets = &keychain,
            .identity = [] { return LoginScreen::Identity{"", "Pharmacie du Port"}; },
            .openApp = [this](const User& u) { opened.push_back("app:" + u.username); },
            .openChangePassword = [this](const User& u) { opened.push_back("change:" + u.username); }});
        screen->show();
        // Only the first pass signs in. The second leaves just the background work that the screen
        // starts by itself.
        if (std::string(what) == "sign-in") signIn(*screen, "awa", "secret");
        // Destroying the screen before waiting is the point: in the opposite order the result
        // would reach a live screen and an opener would be called.
        screen.reset();
        ScreenLoad::waitForTests();
    }
    // The credentials were right, so a result applied after closing would have left "app:awa"
    // here.
    EXPECT_TRUE(opened.empty());
}

// One screen goes through every row, so each row also checks that the message and the button left
// by the previous one are replaced.
TEST_F(LoginScreenTest, MessageTable) {
    auto screen = make(keychain);
    auto* syncButton = screen->findChild<QPushButton*>("syncSettingsButton");
    struct Case {
        const char* what;
        QString name, password;
        std::function<void()> arrange;
        QString message;
        bool syncShown;
    };
    // A name of three spaces is not treated as an empty field: it gets the refused message, while
    // the empty password gets the fill-in message. The settings button is expected for answers 503
    // and 401, but not for a 200 answer whose body has no users list, since there the server was
    // reached.
    const std::vector<Case> cases{
        {"empty password", "awa", "", nullptr, "Veuillez remplir tous les champs", false},
        {"spaces only", "   ", "secret", nullptr, "Nom d'utilisateur ou mot de passe incorrect", false},
        {"wrong password", "awa", "faux", nullptr, "Nom d'utilisateur ou mot de passe incorrect", false},
        {"server down", "awa", "secret", [this] { standIn.failGet("users.json", 503); },
         "Serveur injoignable. Verifiez la synchronisation.", true},
        {"saved LAN credentials refused", "awa", "secret", [this] { standIn.failGet("users.json", 401); },
         "Connexion echouee - verifiez le serveur et les identifiants", true},
        {"no users list", "awa", "secret", [this] { standIn.failGet("users.json", 200, R"({"autre":1})"); },
         "Erreur lors de la connexion: Collection users.json introuvable sur le serveur", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Status 0 lifts the failure set by an earlier row, so a row without its own arrangement
        // meets a working server.
        standIn.failGet("users.json", 0);
        if (c.arrange) c.arrange();
        signIn(*screen, c.name, c.password);
        EXPECT_EQ(screen->errorMessage(), c.message);
        // The screen is never shown in this test, so isVisible would be false throughout;
        // isVisibleTo tells whether the button would appear if the screen did.
        EXPECT_EQ(syncButton->isVisibleTo(screen.get()), c.syncShown);
        EXPECT_FALSE(screen->busy());
        EXPECT_TRUE(screen->findChild<QPushButton*>("signInButton")->isEnabled());
    }
    QTest::mouseClick(syncButton, Qt::LeftButton);
    standIn.failGet("users.json", 0);
    signIn(*screen, "awa", "faux");
    EXPECT_FALSE(syncButton->isVisibleTo(screen.get())) << "gone as soon as the next sign-in starts";
    // Just the settings click was recorded: none of the failed sign-ins reached an opener.
    EXPECT_EQ(opened, std::vector<std::string>{"sync"});
    EXPECT_FALSE(screen->findChild<QPushButton*>("forgotPasswordButton")->isVisibleTo(screen.get()))
        << "no reset e-mail can be sent yet";
    // The identity gives "Pharmacie du Port"; the label shows it in capitals.
    EXPECT_EQ(screen->findChild<QLabel*>("companyName")->text(), "PHARMACIE DU PORT");
    EXPECT_TRUE(screen->findChild<QLabel*>("companyName")->isVisibleTo(screen.get()));
}

// A till whose server answers at a new address waits on the sign-in page:
// nothing is sent there until someone agrees.
TEST_F(LoginScreenTest, APendingQuestionWaitsForItsAnswer) {
    int asked = 0;
    // Captured by reference, so the test can switch the answer from a failure text to none, which
    // means agreed and done.
    std::optional<std::string> failure = std::string("Connexion echouee");
    LoginScreen screen({.preferences = &prefs,
                        .secrets = &keychain,
                        .worker = [](std::function<void()> work, std::function<void()> done) {
                            work();
                            done();
                        },
                        .question = QStringLiteral("Le serveur s'annonce a une autre adresse"),
                        .questionButton = QStringLiteral("Se connecter a la nouvelle adresse"),
                        .acceptQuestion = [&]() -> std::optional<std::string> {
                            ++asked;
                            return failure;
                        }});
    screen.show();
    EXPECT_EQ(screen.questionText(), "Le serveur s'annonce a une autre adresse");
    EXPECT_EQ(asked, 0) << "nothing runs before the answer";
    QTest::mouseClick(screen.findChild<QPushButton*>("questionButton"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen.errorMessage(), "Connexion echouee");
    EXPECT_FALSE(screen.questionText().isEmpty()) << "still asked after a failure";
    failure.reset();
    // Called directly this time; it takes the same path as the button. The second answer is a
    // success, so both the question and the earlier error must go.
    screen.acceptQuestion();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(screen.questionText().isEmpty());
    EXPECT_TRUE(screen.errorMessage().isEmpty());

    LoginScreen plain({.preferences = &prefs, .secrets = &keychain});
    EXPECT_TRUE(plain.questionText().isEmpty());
}

// Three screens follow one another over the same preferences and keychain: the first saves, the
// second loads and changes the choices, the third shows what remained.
TEST_F(LoginScreenTest, SuccessSavesTheChoicesAndPicksTheNextScreen) {
    {
        auto screen = make(keychain);
        EXPECT_FALSE(screen->rememberUserName()) << "no saved choice: both unchecked";
        EXPECT_FALSE(screen->rememberPassword());
        screen->findChild<QCheckBox*>("rememberUsername")->setChecked(true);
        screen->findChild<QCheckBox*>("rememberPassword")->setChecked(true);
        // The spaces around the name are trimmed before it is checked and saved: "  awa " is
        // stored as "awa".
        signIn(*screen, "  awa ", "secret");
        EXPECT_TRUE(screen->busy()) << "busy until replaced";
        EXPECT_EQ(prefs.getString(LoginScreen::kSavedUser), std::optional<std::string>("awa"));
        EXPECT_EQ(keychain.read(LoginScreen::kSavedPassword), std::optional<std::string>("secret"));
        EXPECT_FALSE(prefs.containsKey(LoginScreen::kSavedPassword)) << "never in the preferences";
    }
    {
        auto screen = make(keychain);
        EXPECT_EQ(screen->findChild<QLineEdit*>("usernameController")->text(), "awa");
        EXPECT_EQ(screen->findChild<QLineEdit*>("passwordController")->text(), "secret");
        // Unticking takes effect through the sign-in that follows: the stored password is erased,
        // while the name, still remembered, changes from "awa" to "neuf".
        screen->findChild<QCheckBox*>("rememberPassword")->setChecked(false);
        signIn(*screen, "neuf", "secret");
    }
    EXPECT_FALSE(keychain.read(LoginScreen::kSavedPassword));
    auto screen = make(keychain);
    EXPECT_TRUE(screen->findChild<QLineEdit*>("passwordController")->text().isEmpty());
    EXPECT_EQ(screen->findChild<QLineEdit*>("usernameController")->text(), "neuf");
    EXPECT_EQ(opened, (std::vector<std::string>{"app:awa", "change:neuf"}));
}

// Enter signs in from the password field as the button does; from the name
// field it moves on to an empty password, and signs in once both are typed.
TEST_F(LoginScreenTest, EnterSignsInFromTheKeyboard) {
    // Not shown: the fixture's worker signs in on this thread.
    auto screen = make(keychain);
    auto* name = screen->findChild<QLineEdit*>("usernameController");
    auto* password = screen->findChild<QLineEdit*>("passwordController");
    QTest::keyClicks(name, "awa");
    // With the password still empty, Return here must not reach an opener.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(opened.empty()) << "no password typed yet";
    QTest::keyClicks(password, "secret");
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{"app:awa"}));
    QTest::keyClick(password, Qt::Key_Enter);  // busy until replaced: one sign-in
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LoginScreenTest, OlderPlainPasswordMovesToTheKeyStoreAndASessionOnlyStoreIsSaid) {
    // Recreates preferences in which the password was stored in plain text beside the choice to
    // remember it.
    prefs.setBool(LoginScreen::kRememberPassword, true);
    prefs.setString(LoginScreen::kSavedPassword, "ancien");
    InMemorySecureKeyStore sessionOnly;
    // Building the screen is enough to move the password: the field is filled, the key store
    // receives it and the preferences entry is removed, with no sign-in needed.
    auto screen = make(sessionOnly);
    EXPECT_EQ(screen->findChild<QLineEdit*>("passwordController")->text(), "ancien");
    EXPECT_EQ(sessionOnly.read(LoginScreen::kSavedPassword), std::optional<std::string>("ancien"));
    EXPECT_FALSE(prefs.containsKey(LoginScreen::kSavedPassword));
    auto* note = screen->findChild<QLabel*>("sessionOnlyNote");
    EXPECT_TRUE(note->isVisibleTo(screen.get()));
    EXPECT_TRUE(note->text().contains("pour cette session"));
    // The note needs both a ticked box and a store that does not persist, so unticking hides it at
    // once.
    screen->findChild<QCheckBox*>("rememberPassword")->setChecked(false);
    EXPECT_FALSE(note->isVisibleTo(screen.get()));

    auto kept = make(keychain);
    EXPECT_FALSE(kept->findChild<QLabel*>("sessionOnlyNote")->isVisibleTo(kept.get()));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// Pictures for a look by eye, written only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(LoginScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Set on the whole application, so it styles the password-change screen below as well.
    qApp->setStyleSheet(AppTheme::styleSheet());
    auto screen = make(keychain);
    // A refused sign-in first, so that the pictures include the error box.
    signIn(*screen, "awa", "faux");
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        screen->resize(size);
        screen->show();
        // Lets pending layout and paint events run before the grab, so the picture matches the new
        // size. The second pass writes login_800x600.png.
        QApplication::processEvents();
        screen->grab().save(dir + QStringLiteral("/login_%1x%2.png").arg(size.width()).arg(size.height()));
    }
    ChangePasswordScreen change({.users = users.get(), .identity = [] { return PasswordScreenBase::Identity{"", "Pharmacie du Port"}; }});
    change.resize(1280, 800);
    change.show();
    QApplication::processEvents();
    change.grab().save(dir + QStringLiteral("/change_password_1280x800.png"));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A till restarted with a key store that kept its secrets for the last
// session only: sign-in says the connection's password must be typed again,
// offers the field, and the till reconnects to the real LAN server once the
// right one is typed.
TEST_F(LoginScreenTest, ARestartedTillWithoutItsLanPasswordAsksForItAndReconnects) {
    service->addUser(User{.id = "u_poste", .username = "poste2", .email = "p2@example.fr",
                          .passwordHash = hashPassword("lan-secret"), .isActive = true, .isAdmin = true});
    // Port 0 lets the system pick a free port, so the till's address can only be written once the
    // server has started.
    EmbeddedCouchServer server(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    tavrin::testing::TempDir tillDir;
    Preferences tillPrefs{tillDir.file("preferences.json")};
    tillPrefs.setString(DadudService::kUrlPreference, "http://127.0.0.1:" + std::to_string(server.port()));
    tillPrefs.setString(DadudService::kUserPreference, "poste2");
    InMemorySecureKeyStore sessionOnly;  // a new session: nothing kept
    DadudService till{{.preferences = &tillPrefs, .secrets = &sessionOnly}};
    // The address and user are saved but the password is not: initialize fails, and
    // savedPasswordMissing tells this case from an unreachable server.
    ASSERT_FALSE(till.initialize()) << "no password, no connection";
    ASSERT_TRUE(till.savedPasswordMissing());

    // Declared after the till and the server, so it is destroyed first; its callbacks refer to the
    // till.
    LoginScreen s(LoginScreen::Options{
        .auth = auth.get(),
        .preferences = &prefs,
        .secrets = &keychain,
        // The reconnection's round trips leave the main thread; the test waits for them.
        .worker = [](std::function<void()> work, std::function<void()> done) {
            // The work runs on another thread but is joined before done is called, so the outcome
            // is still settled when the click returns.
            std::thread(std::move(work)).join();
            done();
        },
        .lanPasswordMissing = [&] { return !till.isInitialized() && till.savedPasswordMissing(); },
        .reconnectLan = [&](const std::string& password) -> std::string {
            if (till.reconnectWithPassword(password)) return {};
            // The fallback matters: an empty text means success to the screen, so a failure
            // without a recorded error must still return words.
            return till.lastError().value_or("Connexion échouée");
        }});
    s.resize(1280, 800);
    // Needed because the checks below use isVisible, which is true only inside a shown window.
    s.show();
    auto* box = s.findChild<QWidget*>("lanPasswordBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>("lanPasswordNote")->text(), QString::fromUtf8(LoginScreen::kLanPasswordAgain));
    // Whose password it asks for, named.
    EXPECT_EQ(s.findChild<QLineEdit*>("lanPasswordField")->placeholderText(),
              QStringLiteral("Mot de passe d'un administrateur du serveur"));

    // A wrong password must leave the till disconnected and the box open for another try, with the
    // reason in the error box.
    s.findChild<QLineEdit*>("lanPasswordField")->setText("mauvais");
    QTest::mouseClick(s.findChild<QPushButton*>("lanReconnectButton"), Qt::LeftButton);
    EXPECT_FALSE(till.isInitialized());
    EXPECT_FALSE(s.errorMessage().isEmpty());
    EXPECT_TRUE(box->isVisible());

    s.findChild<QLineEdit*>("lanPasswordField")->setText("lan-secret");
    QTest::mouseClick(s.findChild<QPushButton*>("lanReconnectButton"), Qt::LeftButton);
    EXPECT_TRUE(till.isInitialized()) << till.lastError().value_or("");
    // The till is now initialized, so lanPasswordMissing answers false and the box goes; the error
    // from the first try is cleared too.
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(s.errorMessage().isEmpty());
}

}  // namespace
}  // namespace tavrin
