#include "core/startup/root_application.h"

#include "core/repository/lan_session_causes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

#include "core/repository/dadud_service.h"
#include "core/screens/auth_brand_panel.h"
#include "core/widgets/screen_load.h"
#include "core/screens/initialization_page.h"
#include "core/services/auth_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using users::User;

// The initialisation page on a driven clock, over a start-up result the test
// ends itself; the login screen it hands over to is a plain page.
class InitializationPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        // The notifier is static and keeps the last text of an earlier test, so each test sets it
        // back.
        InitializationPage::stepNotifier().set("Démarrage...");
    }
    void TearDown() override {
        // The page goes while the manual clock is still installed, since its timers were started
        // on that clock.
        page.reset();
        Clock::setInstance(nullptr);
    }
    void make(int width) {
        // The page receives the handle that startup holds at this moment. A test that wants a
        // fresh start must replace startup before calling make().
        page = std::make_unique<InitializationPage>(InitializationPage::Options{
            .startup = startup,
            .restart = [this] {
                ++restarts;
                return startup;
            },
            .createLogin =
                [this] {
                    ++created;
                    auto* login = new QWidget;
                    login->setObjectName("loginStandIn");
                    return login;
                },
            .handOver =
                [this](QWidget* login) {
                    // Without a parent the widget belongs to handedOver alone. Left under the
                    // page, it would be deleted with the page in TearDown and a second time by its
                    // unique_ptr.
                    login->setParent(nullptr);
                    handedOver.emplace_back(login);
                }});
        page->resize(width, 700);
        page->show();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    StartupHandle startup = std::make_shared<StartupResult>();
    std::unique_ptr<InitializationPage> page;
    int created = 0;
    int restarts = 0;
    std::vector<std::unique_ptr<QWidget>> handedOver;
};

TEST_F(InitializationPageTest, HandsOverOnceAfterTheStartAnimatedFrom1024PixelsOnly) {
    // The two widths sit on either side of the limit: 1024 is the smallest that shrinks the brand
    // panel, 1023 the largest that does not.
    for (const int width : {1024, 1023}) {
        SCOPED_TRACE(width);
        // The first pass finished its result, so the second needs a new one to be waiting again.
        startup = std::make_shared<StartupResult>();
        handedOver.clear();
        InitializationPage::stepNotifier().set("Démarrage...");
        make(width);
        EXPECT_EQ(page->stepText(), "Démarrage...");
        InitializationPage::stepNotifier().set(StartupSequence::kConfiguring);
        EXPECT_EQ(page->stepText(), StartupSequence::kConfiguring);
        // Time alone must not move the page on while the result is pending.
        clock->advance(5s);
        EXPECT_FALSE(page->ready());
        EXPECT_TRUE(handedOver.empty()) << "never before the start-up result";

        startup->finish({});
        ASSERT_TRUE(page->ready());
        const bool desktop = width >= 1024;
        EXPECT_EQ(page->loadingView()->isVisible(), !desktop);
        ASSERT_NE(page->leftPanel(), nullptr);
        EXPECT_EQ(page->leftPanel()->isVisible(), desktop);
        if (desktop) {
            EXPECT_EQ(page->leftPanel()->width(), 1024) << "the brand panel covers the whole window first";
        }

        // 499 ms and then 1 ms fix the pause at exactly 500 ms.
        clock->advance(499ms);
        EXPECT_TRUE(handedOver.empty()) << "the 500 ms pause";
        clock->advance(1ms);
        if (desktop) {
            EXPECT_TRUE(page->shrinking());
            EXPECT_TRUE(handedOver.empty());
            // This looks at the shrink part of the way, where the fraction must lie strictly
            // between the full width and the final 0.4.
            clock->advance(450ms);
            EXPECT_GT(page->widthFraction(), 0.4);
            EXPECT_LT(page->widthFraction(), 1.0);
            EXPECT_TRUE(handedOver.empty());
            // 450 + 470 = 920 ms after the shrink began, it must be over and the login handed
            // over.
            clock->advance(470ms);
            EXPECT_DOUBLE_EQ(page->widthFraction(), 0.4);
            // 40 % of 1024 is 409.6, which becomes 409 whole pixels.
            EXPECT_EQ(page->leftPanel()->width(), 409) << "40 % of the window, the login screen's own panel";
        } else {
            EXPECT_FALSE(page->shrinking()) << "no shrink below 1024 px";
        }
        ASSERT_EQ(handedOver.size(), 1u);
        EXPECT_EQ(handedOver[0]->objectName(), "loginStandIn");
        clock->advance(10s);
        EXPECT_EQ(handedOver.size(), 1u) << "exactly once";
        // created is not cleared between the two widths, so the second pass brings it to 2
        // although each pass builds one login.
        EXPECT_EQ(created, width == 1024 ? 1 : 2);
        EXPECT_EQ(restarts, 0);
    }
}

TEST_F(InitializationPageTest, AResizeToATabletWidthKeepsTheLoadingViewWithoutShrink) {
    make(1280);
    // The page is built wide and narrowed before the result arrives, so the width at that moment
    // must decide, not the width at creation.
    page->resize(800, 600);
    startup->finish({});
    EXPECT_TRUE(page->loadingView()->isVisible());
    clock->advance(500ms);
    EXPECT_FALSE(page->shrinking());
    EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(InitializationPageTest, AFailedHandOverShowsItsErrorAndARetryRunsTheRestart) {
    page = std::make_unique<InitializationPage>(InitializationPage::Options{
        .startup = startup,
        .restart = [this] {
            ++restarts;
            return startup;
        },
        .createLogin = []() -> QWidget* { throw std::runtime_error("écran absent"); },
        .handOver = [this](QWidget* login) {
            login->setParent(nullptr);
            handedOver.emplace_back(login);
        }});
    page->resize(1280, 800);
    page->show();
    // The login is built as soon as the result arrives: the error is there without any advance of
    // the clock.
    startup->finish({});
    EXPECT_FALSE(page->ready());
    EXPECT_EQ(page->errorText(), "Erreur lors de l'initialisation: écran absent");
    auto* retry = page->findChild<QPushButton*>("initializationRetry");
    ASSERT_TRUE(retry && retry->isVisible());
    retry->click();
    // The first run used the startup handle directly, so the count of 1 comes from the click
    // alone.
    EXPECT_EQ(restarts, 1) << "a later run calls the restart operation";
    // createLogin throws whenever it is called, so the retry cannot hand anything over either.
    EXPECT_TRUE(handedOver.empty());
}

TEST_F(InitializationPageTest, TheStepTextCrossFadesOnlyWhenItChanges) {
    // The indicator starts with the text that SetUp left in the notifier, which is why setting
    // that text again below is no change.
    InitializationStepIndicator indicator;
    InitializationPage::stepNotifier().set("Démarrage...");
    EXPECT_FALSE(indicator.fading()) << "the same text twice: no fade";
    InitializationPage::stepNotifier().set(StartupSequence::kStarting);
    EXPECT_TRUE(indicator.fading());
    EXPECT_EQ(indicator.text(), StartupSequence::kStarting);
    // The extra 20 ms takes the check past the last instant of the fade.
    clock->advance(InitializationStepIndicator::kFade + 20ms);
    EXPECT_FALSE(indicator.fading());
}

// The root view over a real database and user service, signing in on the
// local path; the main layout is the test's own page.
class RootApplicationTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        // The base fixture comes first: it creates the database service, users, lock and audit
        // whose pointers are taken below.
        UsersServiceTest::SetUp();
        InitializationPage::stepNotifier().set("Démarrage...");
        auth = std::make_unique<AuthService>(AuthService::Options{.database = service.get(),
                                                                  .connection = &connection,
                                                                  .users = users.get(),
                                                                  .lock = lock.get(),
                                                                  .audit = audit.get(),
                                                                  .timeout = 2000ms});
        awa = addAccount(User{.id = "u_awa", .username = "awa", .passwordHash = users::UserService::hashPassword("secret"),
                              .firstName = "Awa", .lastName = "Diop"});
        root = std::make_unique<TavrinErpApp>(TavrinErpApp::Options{
            .startup = startup,
            .loginOptions =
                [this] {
                    return LoginScreen::Options{.auth = auth.get(),
                                                .preferences = &prefs,
                                                .secrets = &keys,
                                                .worker = [](std::function<void()> work, std::function<void()> done) {
                                                    // Work and completion run inline, so a sign-in has
                                                    // finished, pages included, when login() returns.
                                                    // The tests need no waiting for it.
                                                    work();
                                                    done();
                                                }};
                },
            .mainLayout =
                [this](QWidget* parent, std::function<void()> backToLogin) {
                    // The parameter hides the field of the same name, hence this->. The saved
                    // action lets a test play the layout's logout.
                    this->backToLogin = std::move(backToLogin);
                    ++layouts;
                    auto* page = new QWidget(parent);
                    page->setObjectName("mainLayoutStandIn");
                    return page;
                },
            .users = users.get()});
        root->resize(800, 600);
        root->show();
        startup->finish({});
        // At 800 pixels wide there is no shrink, so the login is in place right after the 500 ms
        // pause.
        clock->advance(500ms);
    }
    void TearDown() override {
        // The window's destructor clears its handler in the user service, so it must go before the
        // base TearDown takes the services down. auth follows, once no login screen uses it.
        root.reset();
        auth.reset();
        UsersServiceTest::TearDown();
    }
    // This gives null when the top page is not a login screen, so ASSERT_TRUE(login()) also checks
    // which page is showing.
    LoginScreen* login() const { return qobject_cast<LoginScreen*>(root->currentPage()); }
    void signIn(const QString& name, const QString& password) {
        // A failed ASSERT in a helper leaves the helper, not the test that called it. The tests
        // therefore check the resulting page themselves.
        ASSERT_TRUE(login());
        login()->findChild<QLineEdit*>("usernameController")->setText(name);
        login()->findChild<QLineEdit*>("passwordController")->setText(password);
        login()->login();
    }

    // Declared before connection, which keeps a pointer to it: members are destroyed in reverse
    // order, so the store outlives its user. The login screen has its own store, keys.
    InMemorySecureKeyStore lanSecrets;
    InMemorySecureKeyStore keys;
    DadudService connection{{.preferences = &prefs, .secrets = &lanSecrets}};
    std::unique_ptr<AuthService> auth;
    StartupHandle startup = std::make_shared<StartupResult>();
    std::unique_ptr<TavrinErpApp> root;
    User awa;
    std::function<void()> backToLogin;
    int layouts = 0;
};

TEST_F(RootApplicationTest, SignInOpensTheMainLayoutWhoseBackActionReturnsToTheLogin) {
    ASSERT_TRUE(login()) << "the initialisation page handed over";
    // Depth 1 shows that the login replaced the initialisation page instead of lying over it.
    EXPECT_EQ(root->stack()->depth(), 1);
    signIn("awa", "secret");
    ASSERT_EQ(layouts, 1);
    EXPECT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
    EXPECT_EQ(root->stack()->depth(), 1) << "the login screen was replaced";

    backToLogin();
    ASSERT_TRUE(login());
    EXPECT_EQ(root->stack()->depth(), 1);
}

TEST_F(RootApplicationTest, AForcedLogoutResetsTheStackToTheLoginWhichSaysWhyUntilSomeoneSignsIn) {
    signIn("awa", "secret");
    ASSERT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
    ASSERT_TRUE(users->currentUser());
    // With a page over the layout and an open dialog, the reset has something of both kinds to
    // remove; a plain replace of the top page would leave the layout beneath.
    root->stack()->push(new QWidget);  // a module page over the layout
    auto* dialog = new QDialog;
    root->stack()->openDialog(dialog);
    dialog->show();

    lock->forcedLogout().set(awa.id);  // the lock seen held by another device
    // Its round trips run on a worker, which may itself wait on this thread.
    for (int i = 0; i < 2000 && users->currentUser(); ++i) {
        // Handling events here lets the worker's calls to this thread through. With 5 ms of sleep
        // per round, 2000 rounds wait at least 10 s before giving up, and the loop ends as soon as
        // the user is signed out.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(login());
    EXPECT_EQ(root->stack()->depth(), 1);
    EXPECT_EQ(root->stack()->topDialog(), nullptr);
    EXPECT_FALSE(users->currentUser());
    // The takeover's one text, as the server says it for the same cause.
    const QString told = QString::fromUtf8(lanSessionCause(LanSessionCause::takenOver).text);
    // The literal pins the wording itself. Comparing the screen with the table alone would also
    // pass if the table's text changed.
    EXPECT_EQ(told, QStringLiteral("Votre session a été reprise sur un autre appareil."));
    EXPECT_EQ(login()->signedOutReason(), told);
    clock->advance(std::chrono::minutes(5));
    EXPECT_EQ(login()->signedOutReason(), told) << "not a toast: it stays";
    EXPECT_FALSE(MessageBar::of(root.get())->isShowing());
    // A wrong password leaves the same login screen in place, so its notice must survive the
    // attempt.
    signIn("awa", "faux");
    EXPECT_EQ(login()->signedOutReason(), told) << "a refused sign-in is no one signed in";
    signIn("awa", "secret");
    EXPECT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
    // No reason is passed, and the window keeps none from one login screen to the next, so the new
    // screen must show nothing.
    root->showLogin();
    ASSERT_TRUE(login());
    EXPECT_TRUE(login()->signedOutReason().isEmpty()) << "gone once someone signed in";
}

TEST_F(RootApplicationTest, APasswordToChangeLeadsThroughTheChangeScreenToTheSameMainLayout) {
    // The account can sign in with its present password, but mustChangePassword has to hold back
    // the main layout until a new one is stored.
    addAccount(User{.id = "u_neuf", .username = "neuf", .passwordHash = users::UserService::hashPassword("secret"),
                    .mustChangePassword = true});
    signIn("neuf", "secret");
    QWidget* screen = root->currentPage();
    ASSERT_EQ(screen->objectName(), "changePasswordScreen");
    EXPECT_EQ(layouts, 0);
    screen->findChild<QLineEdit*>("newPasswordController")->setText("nouveau1");
    screen->findChild<QLineEdit*>("confirmPasswordController")->setText("nouveau1");
    screen->findChild<QPushButton*>("changePasswordButton")->click();
    ScreenLoad::waitForTests();  // the change runs on a worker
    // The fixture sets no location steps, so chooseLocationThenOpen goes straight to the layout.
    // It opens once, after the change and not at the sign-in.
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(root->currentPage()->objectName(), "mainLayoutStandIn");
}

TEST_F(RootApplicationTest, ForgottenPasswordOpensTheResetScreenAndItsBackReturnsToTheLogin) {
    ASSERT_TRUE(login());
    auto* forgot = login()->findChild<QPushButton*>("forgotPasswordButton");
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    ASSERT_TRUE(forgot && !forgot->isHidden());
    forgot->click();
    auto* screen = qobject_cast<ForgotPasswordScreen*>(root->currentPage());
    ASSERT_TRUE(screen);
    // Depth 2 shows that the reset screen was pushed over the login, which is what lets the pop
    // below return to it.
    EXPECT_EQ(root->stack()->depth(), 2);
    root->stack()->pop();
    EXPECT_TRUE(login());
}

// Pictures of the start-up pages for a look by eye, written only when
// TAVRIN_SHOTS_DIR names a folder.
TEST_F(InitializationPageTest, Screenshots) {
    const QString folder = qEnvironmentVariable("TAVRIN_SHOTS_DIR");
    // GTEST_SKIP leaves the test here, so an ordinary run writes no files.
    if (folder.isEmpty()) GTEST_SKIP() << "TAVRIN_SHOTS_DIR not set";
    QDir().mkpath(folder);
    InMemorySecureKeyStore keys;
    testing::TempDir dir;
    Preferences prefs{dir.file("p.json")};
    // The login screen is the real one, with inline work, and takes its preferences from a
    // temporary folder so that the user's own are left alone.
    const auto makeLogin = [&] {
        return new LoginScreen({.preferences = &prefs,
                                .secrets = &keys,
                                .identity = [] { return LoginScreen::Identity{"", "Pharmacie du Port"}; },
                                .worker = [](std::function<void()> work, std::function<void()> done) {
                                    work();
                                    done();
                                }});
    };
    // One size on each side of the 1024 pixel limit shows both the shrinking brand panel and the
    // plain loading view.
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        startup = std::make_shared<StartupResult>();
        handedOver.clear();
        InitializationPage::stepNotifier().set(StartupSequence::kConnectingDatabase);
        page = std::make_unique<InitializationPage>(InitializationPage::Options{
            .startup = startup,
            .createLogin = makeLogin,
            .handOver = [this](QWidget* login) {
                login->setParent(nullptr);
                handedOver.emplace_back(login);
            }});
        page->resize(size);
        page->show();
        clock->advance(1s);
        page->grab().save(folder + "/initialisation_" + suffix + ".png");
        startup->finish({});
        // 950 ms after the result, the wide page is caught 450 ms into its shrink. The narrow one
        // handed its login over at 500 ms.
        clock->advance(500ms + 450ms);
        // Pending layout and paint events are handled first so that the picture shows the current
        // state.
        QApplication::processEvents();
        page->grab().save(folder + "/initialisation_handover_" + suffix + ".png");
        // One more second covers the rest of the shrink, so both sizes have handed over exactly
        // one login by now.
        clock->advance(1s);
        ASSERT_EQ(handedOver.size(), 1u);
        // The login has no parent after the hand-over, so no window sizes it and the test must do
        // so.
        handedOver[0]->resize(size);
        handedOver[0]->show();
        QApplication::processEvents();
        handedOver[0]->grab().save(folder + "/login_" + suffix + ".png");
    }
}

}  // namespace
}  // namespace tavrin
