/*
 * Clicks through the close dialogs of a real window and checks three outcomes: whether the window
 * is still open, which reason the audit journal holds, and whether the session lease document is
 * still on the LAN server. The fixture signs a user in and takes the lease before each test, then
 * make builds a controller whose worker finishes before it returns. Once choose has clicked a
 * button, a close without a pending sync is therefore complete, and only the sync tests need to
 * move the clock.
 */
#include "core/screens/window_close_controller.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <thread>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/screens/close_dialogs.h"
#include "core/widgets/screen_load.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/plugins/window_manager.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using users::User;

// The close button of a real window, with a signed-in user whose session
// lease lives on the real LAN server (127.0.0.1, free port), on the driven clock.
class WindowCloseTest : public users::testing::UsersServiceTest {
protected:
    // The order matters: the server must listen before the connection can reach it, and the user
    // is signed in with the lease taken before the window shows. Each test thus starts with
    // leaseHeld() true, so a false afterwards comes from the closing.
    void SetUp() override {
        UsersServiceTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const auto [name, password] = server->localCredential();
        ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), name, password));
        leaseBackend = std::make_shared<users::LanSessionLeaseBackend>(connection);
        user = User{.id = "u_awa", .username = "awa", .firstName = "Awa", .lastName = "Diop"};
        signInAs(user);
        ASSERT_TRUE(lock->tryLock(user.id));
        window = new QWidget;
        window->resize(800, 600);
        window->show();
        windowManager = std::make_unique<QtWindowManager>(window);
    }
    // The controller goes first, as it holds raw pointers to the window manager and the services.
    // window is a QPointer: if the closing has already deleted the widget it reads null, and
    // deleting null does nothing.
    void TearDown() override {
        controller.reset();
        windowManager.reset();
        delete window.data();
        server.reset();
        UsersServiceTest::TearDown();
    }
    // Without a root the callback is still set but returns null, as when the main view is not
    // built yet. A second call replaces the controller of the first.
    WindowCloseController& make(bool withRoot, WindowCloseController::CloudSync sync = {}) {
        controller = std::make_unique<WindowCloseController>(WindowCloseController::Options{
            .window = windowManager.get(),
            .root = [this, withRoot]() -> QWidget* { return withRoot ? window.data() : nullptr; },
            .sync = std::move(sync),
            .users = users.get(),
            .lock = lock.get(),
            .audit = audit.get(),
            // A worker the test waits for: the lease's round trips leave the
            // main thread, and the window goes once they are over.
            .worker = [](std::function<void()> work, std::function<void()> done) {
                // The join makes the unlock end before done runs, and done runs on the calling
                // thread. The closing is over when the click returns.
                std::thread(std::move(work)).join();
                done();
            }});
        return *controller;
    }
    // Finds the button by its object name. click() delivers the answer synchronously, so onAnswer
    // has run when this returns.
    void choose(const char* button) {
        ASSERT_TRUE(controller->confirmDialog());
        auto* b = controller->confirmDialog()->findChild<QPushButton*>(button);
        ASSERT_TRUE(b);
        b->click();
    }
    // Asks the server itself rather than the lock service, so a lock forgotten only locally would
    // still show as held. The request runs on its own thread, and a status other than 200 counts
    // as not held.
    bool leaseHeld() {
        int status = 0;
        std::thread([&] {
            status = lanRequest(*connection.endpoint(), "GET", users::LanSessionLeaseBackend::documentPath(user.id),
                                "", 5s)
                         .status;
        }).join();
        return status == 200;
    }
    bool windowOpen() const { return window && window->isVisible(); }
    // Keeps the logout entries only, in journal order. Comparing the whole list also catches an
    // entry written twice.
    std::vector<std::string> reasons() {
        std::vector<std::string> out;
        for (const auto& e : auditEntries())
            if (e.actionKey == "logout") out.push_back(e.payload->after.value("raison", ""));
        return out;
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    InMemorySecureKeyStore secrets;
    // Declared after secrets, whose address it takes, so that it is built later and destroyed
    // earlier.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    User user;
    QPointer<QWidget> window;
    std::unique_ptr<QtWindowManager> windowManager;
    std::unique_ptr<WindowCloseController> controller;
};

// The forced path skips the question but not the rest: the entry is written and the lease
// released.
TEST_F(WindowCloseTest, NoRootYetClosesWithoutAsking) {
    make(false).onWindowClose();
    EXPECT_FALSE(controller->confirmDialog());
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(reasons(), std::vector<std::string>{"fermeture_forcee"});
    EXPECT_FALSE(leaseHeld());
}

// The second request only gets a dialog because the first answer cleared confirm_ and the cancel
// left closing_ false.
TEST_F(WindowCloseTest, CancelChangesNothingAndAsksAgainNextTime) {
    auto& c = make(true);
    c.onWindowClose();
    ASSERT_TRUE(c.confirmDialog());
    EXPECT_EQ(c.confirmDialog()->findChild<QLabel*>("closeTitle")->text(), "Fermer Tavrin ERP ?");
    choose("cancelButton");
    EXPECT_TRUE(windowOpen());
    EXPECT_TRUE(reasons().empty());
    EXPECT_TRUE(leaseHeld());
    c.onWindowClose();
    EXPECT_TRUE(c.confirmDialog()) << "each close raises its own dialog";
}

TEST_F(WindowCloseTest, CloseNowWritesTheEntryReleasesTheLockAndNeverSyncs) {
    int syncs = 0;
    // A working syncNow is supplied so that a count of 0 shows it was passed over, not that it was
    // absent.
    make(true, {.syncNow = [&](std::function<void()> done) { ++syncs; done(); }}).onWindowClose();
    choose("closeNowButton");
    EXPECT_EQ(syncs, 0);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(reasons(), std::vector<std::string>{"fermeture_sans_sync"});
    const auto entries = auditEntries();
    const auto entry = *std::find_if(entries.begin(), entries.end(), [](const AuditEntry& e) { return e.actionKey == "logout"; });
    EXPECT_EQ(entry.payload->after.value("utilisateur", ""), "awa");
    EXPECT_EQ(entry.payload->after.value("nomComplet", ""), "Awa Diop");
    EXPECT_FALSE(leaseHeld()) << "the session lock goes with the window";
}

// Without a runner of its own the last unlock runs on the application's
// worker pool: the controller gone at once, the unlock still ends (on what it
// was given) before the services go, and nothing runs on the freed controller.
TEST_F(WindowCloseTest, TheUnlockOnTheWorkerPoolEndsAfterTheControllerWent) {
    // No worker is given here, so finish takes the runOnScreenWorkers path that the other tests
    // bypass.
    controller = std::make_unique<WindowCloseController>(WindowCloseController::Options{
        .window = windowManager.get(),
        .root = [this]() -> QWidget* { return window.data(); },
        .users = users.get(),
        .lock = lock.get(),
        .audit = audit.get()});
    controller->onWindowClose();
    choose("closeNowButton");
    // With the controller gone, done can no longer destroy the window, so the checks below cover
    // only the lease and the entry.
    controller.reset();
    ScreenLoad::waitForTests();
    EXPECT_FALSE(leaseHeld()) << "the session lock went with the closing";
    EXPECT_EQ(reasons(), std::vector<std::string>{"fermeture_sans_sync"});
}

// Both sync functions are empty, so the close goes straight on without waiting for the clock.
TEST_F(WindowCloseTest, SyncAndCloseWithoutCloudSyncClosesAtOnce) {
    make(true).onWindowClose();
    choose("syncAndCloseButton");
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(reasons(), std::vector<std::string>{"fermeture_avec_sync"});
    EXPECT_FALSE(leaseHeld());
}

// The fake sync keeps done in finishSync, which lets the test choose when the synchronisation
// ends: here after 10 s of the 30 allowed.
TEST_F(WindowCloseTest, SyncThatEndsInTimeClosesWithoutStoppingTheService) {
    std::function<void()> finishSync;
    int stops = 0;
    make(true, {.syncNow = [&](std::function<void()> done) { finishSync = std::move(done); }, .stop = [&] { ++stops; }})
        .onWindowClose();
    choose("syncAndCloseButton");
    ASSERT_TRUE(controller->progressDialog());
    EXPECT_TRUE(controller->progressDialog()->isVisible());
    clock->advance(10s);
    EXPECT_TRUE(windowOpen());
    finishSync();
    EXPECT_FALSE(windowOpen());
    // Goes well past the 30 s limit and the 2 s notice, to show that neither timer still acts
    // after a normal end.
    clock->advance(60s);
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(leaseHeld());
}

TEST_F(WindowCloseTest, SyncThatHangsIsCutAfterThirtySecondsWithANotice) {
    std::function<void()> finishSync;
    int stops = 0;
    make(true, {.syncNow = [&](std::function<void()> done) { finishSync = std::move(done); }, .stop = [&] { ++stops; }})
        .onWindowClose();
    choose("syncAndCloseButton");
    auto* progress = controller->progressDialog();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text(), QString::fromUtf8("Synchronisation en cours…\nVeuillez patienter."));
    // One second short of the limit nothing has changed; 29 + 1 reaches the 30 s and swaps the
    // text, and 2 more stop the service and close the window.
    clock->advance(29s);
    EXPECT_TRUE(windowOpen());
    clock->advance(1s);
    EXPECT_EQ(progress->text(), QString::fromUtf8("Synchronisation interrompue : les modifications restantes partiront "
                                                  "au prochain démarrage."));
    EXPECT_TRUE(windowOpen()) << "the notice stays 2 s";
    EXPECT_EQ(stops, 0);
    clock->advance(2s);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(windowOpen());
    EXPECT_FALSE(leaseHeld());
    finishSync();  // a late end changes nothing
    EXPECT_EQ(reasons(), std::vector<std::string>{"fermeture_avec_sync"});
}

}  // namespace
}  // namespace tavrin
