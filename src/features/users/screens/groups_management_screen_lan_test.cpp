// The groups screen of a client machine over the site's real LAN server on
// loopback, through a proxy that loses the answers it is told to: each
// press is an operation on the groups and accounts as the server stores
// them, keyed per press, run off the window's thread.
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "features/users/models/app_module.h"
#include "features/users/screens/groups_management_screen.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/users_test_fixture.h"
#include "features/users/widgets/group_form_dialog.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"

namespace tavrin::users {
namespace {

using tavrin::testing::offGuiThread;

// Drives the groups screen of a client machine against a real server on loopback, with a lossy
// proxy between them. The fixture keeps two user services: the inherited one works directly on the
// server's database, while duPoste sees the same data only through the proxy and is the one the
// screen uses. A test acts on the screen, calls settle() so that worker results reach the window's
// thread, then compares what the server stores with what the screen shows. Changes made through
// the inherited service stand for another machine's work.
class GroupsScreenLanTest : public testing::UsersServiceTest {
protected:
    // The registry is process-wide, so one registration serves the whole suite, and it is done
    // before SetUp starts a server.
    static void SetUpTestSuite() { registerUserAccountLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        UsersServiceTest::SetUp();
        chef = addAccount(User{.id = "u-chef", .username = "chef", .firstName = "Claire", .isAdmin = true});
        addAccount(User{.id = "u-lea", .username = "lea", .firstName = "Léa"});
        // Port 0 lets the system pick a free port, so the proxy is built only after start(), from
        // the port really bound.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(
            proxy->url(), server->localCredential(), tavrin::testing::lanClientShortTimeouts());
        ASSERT_TRUE(poste->connected);
        duPoste = std::make_unique<UserService>(UserService::Options{
            .database = &poste->db, .lock = lock.get(), .audit = audit.get(), .journal = &journal});
        duPoste->setCurrentUser(chef);
        // The fetch goes over the network and runs off the window's thread; its result is applied
        // back on the test's thread.
        duPoste->applyData(offGuiThread([&] { return duPoste->fetchData(); }));
    }
    // Users go before what they point to: the screen holds duPoste, duPoste holds the database
    // inside poste, and the server holds the base fixture's service and preferences.
    void TearDown() override {
        screen.reset();
        duPoste.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        UsersServiceTest::TearDown();
    }
    void open() {
        // The delete confirmation answers yes, so a refused delete can't come from it. Dialogs are
        // only recorded in opened, which leaves the test to fill in and submit them.
        screen = std::make_unique<GroupsManagementScreen>(GroupsManagementScreen::Options{
            .users = duPoste.get(),
            .modules = AppModule::getAvailableModules(std::nullopt),
            .confirmDelete = [](const PermissionGroup&, int) { return true; },
            .openDialog = [this](QWidget* d) { opened = d; },
            .refreshCounter = &refresh,
            .worker = [this](std::function<void()> work, std::function<void()> done) {
                // Off the window's thread, as a client machine's calls must be.
                ++enCours;
                // done() is posted to the application object and so runs on the window's thread.
                // The count drops only after it: a load started inside done() has already raised
                // the count, so settle() never sees zero between the two.
                std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
                    work();
                    QMetaObject::invokeMethod(qApp, [this, done = std::move(done)] {
                        done();
                        --enCours;
                    });
                }).detach();
            }});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // Until every load and press answered and its outcome was applied.
    void settle() {
        for (int i = 0; i < 5000; ++i) {
            QCoreApplication::processEvents();
            if (enCours == 0 && !screen->pressing()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // This failure doesn't stop the test; the checks after settle() still run.
        ADD_FAILURE() << "toujours occupé";
    }
    // Matches by prefix in the server's own data: "Livraison" also finds "Livraisons", so a size
    // of 1 rules out a second group under either name.
    std::vector<PermissionGroup> stockes(const std::string& nom) {
        std::vector<PermissionGroup> out;
        for (const auto& g : service->getPermissionGroups())
            if (g.name.starts_with(nom)) out.push_back(g);
        return out;
    }

    User chef;
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
    std::unique_ptr<UserService> duPoste;
    std::unique_ptr<GroupsManagementScreen> screen;
    QWidget* opened = nullptr;
    std::atomic<int> enCours{0};
};

TEST_F(GroupsScreenLanTest, ACreationPressedAgainAfterALostAnswerMakesOneGroupAndADeleteReadsTheStoredMembers) {
    open();
    screen->showCreateGroupDialog();
    auto* form = qobject_cast<GroupFormDialog*>(opened);
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>("nameController")->setText("Livraison");

    proxy->loseAnswers({1, 2, 3}, "_operation");
    EXPECT_FALSE(form->submit());
    settle();
    // Proves that an answer was really lost, without fixing how many requests one press sends.
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(MessageBar::of(form)->text().startsWith("Erreur: ")) << MessageBar::of(form)->text().toStdString();
    ASSERT_EQ(stockes("Livraison").size(), 1u) << "the server applied it";

    // Corrected, then pressed again: the group as first stored, the form
    // staying with the correction and the reason it was not applied.
    proxy->loseAnswers({});
    // The open form keeps its group's id after a failure, so this press meets the group already
    // stored instead of making another.
    form->findChild<QLineEdit*>("nameController")->setText("Livraisons");
    form->submit();
    settle();
    const auto groupes = stockes("Livraison");
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].name, "Livraison");
    EXPECT_TRUE(stockes("Livraisons").empty());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(MessageBar::of(form)->text(), QString("Erreur: ") + QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
    EXPECT_EQ(form->findChild<QLineEdit*>("nameController")->text(), "Livraisons");
    ASSERT_TRUE(duPoste->getGroupById(groupes[0].id)) << "the screen holds the stored group";
    delete form;

    // Another machine put an account in it since this screen read its members.
    for (User u : service->getUsers())
        if (u.id == "u-lea") {
            u.groupId = groupes[0].id;
            service->updateUser(u);
        }
    screen->selectGroup(groupes[0].id);
    screen->showDeleteGroupDialog();
    settle();
    // The refusal must rest on the stored accounts, as the screen last read u-lea without a group.
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Ce groupe est utilise par des utilisateurs");
    EXPECT_EQ(stockes("Livraison").size(), 1u);

    // Once it left the group, the delete goes through.
    for (User u : service->getUsers())
        if (u.id == "u-lea") {
            u.groupId.reset();
            service->updateUser(u);
        }
    // The refused delete left the group selected, so it isn't selected again.
    screen->showDeleteGroupDialog();
    settle();
    EXPECT_TRUE(stockes("Livraison").empty());
    EXPECT_FALSE(duPoste->getGroupById(groupes[0].id));
    EXPECT_FALSE(screen->selectedGroup());
}

}  // namespace
}  // namespace tavrin::users
