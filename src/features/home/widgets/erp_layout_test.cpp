#include "features/home/widgets/erp_layout.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/services/app_terminology_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/synced_image_widget.h"
#include "features/home/services/module_labels_service.h"
#include "features/home/widgets/erp_sidebar.h"
#include "features/home/widgets/erp_topbar.h"
#include "features/home/widgets/shell_test_fixture.h"
#include "features/parametres/screens/parametres_screen.h"
#include "lan_site_machines.h"

namespace tavrin::home {
namespace {

class ErpShellTest : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registerScreen("ClientScreen", "clients");
        registerScreen("CatalogueScreen", "catalogue");
        registerScreen("PosScreen", "pos", true);
        signInAs(admin);
    }
    ErpShell* openShell(int width = 1280, int height = 800) {
        auto* shell = show(new ErpShell(options()), width, height);
        shell->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell));
        settle();
        EXPECT_TRUE(shell->loaded());
        return shell;
    }
    // Esc as the keyboard sends it to the focused widget; true when it reached no one but the shell.
    bool pressEscape(QWidget* target) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        const bool sent = QApplication::sendEvent(target, &event);
        settle();
        return sent && event.isAccepted();
    }
    QPushButton* button(QWidget* root, const char* name) {
        auto* b = root->findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    users::User admin{.id = "u-admin", .username = "chef", .firstName = "Claire", .lastName = "Chef", .isAdmin = true};
};

// Without a runner of its own the shell's work (the avatar and settings
// read, the ping) runs on the screens' worker pool: a shell closed at once
// lets it end before the services go, and a shell left open loads through it.
TEST_F(ErpShellTest, WithoutARunnerItsWorkRunsOnTheScreensPoolAndOutlivesNoShell) {
    ShellOptions o = options();
    o.worker = {};
    for (int i = 0; i < 2; ++i) {
        auto closed = std::make_unique<ErpShell>(o);
        closed->resize(1280, 800);
        closed->show();
        closed.reset();
        settle();
    }
    auto* shell = show(new ErpShell(o));
    settle();
    EXPECT_TRUE(shell->loaded());
}

TEST_F(ErpShellTest, EscapeFollowsTheShellRules) {
    auto* shell = openShell();
    // At home: the shell leaves it alone.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "searchField") << "the search field has the focus once loaded";
    EXPECT_FALSE(shell->handleKey(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier).get()));

    // Home form of the side bar: expanded, then a module collapses it.
    button(shell->sidebar(), "toggleBtn")->click();
    settle();
    EXPECT_TRUE(shell->sidebarExpanded());
    shell->switchToScreen("ClientScreen", "Clients");
    settle();
    EXPECT_FALSE(shell->sidebarExpanded());
    ASSERT_NE(shell->moduleNavigator(), nullptr);

    // A page inside the module: Esc closes it and stays in the module.
    auto* inner = new QWidget;
    shell->moduleNavigator()->push(inner);
    inner->setFocusPolicy(Qt::StrongFocus);
    inner->setFocus();
    EXPECT_TRUE(pressEscape(inner));
    EXPECT_EQ(shell->moduleNavigator()->depth(), 1);
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");

    // A text field with the focus keeps Esc.
    auto* field = new QLineEdit(shell->currentModule());
    field->show();
    field->setFocus();
    EXPECT_TRUE(ErpShell::hasEditableTextFocus());
    pressEscape(field);
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");
    field->setReadOnly(true);
    EXPECT_FALSE(ErpShell::hasEditableTextFocus()) << "a read-only field is no editable text";

    // The module's first page: home, with the side bar back in its home form and the search focused.
    shell->currentModule()->setFocus();
    const int version = shell->contentVersion();
    EXPECT_TRUE(pressEscape(shell->currentModule()));
    EXPECT_EQ(shell->currentModule(), nullptr);
    EXPECT_EQ(shell->currentTitle(), "Accueil");
    EXPECT_EQ(shell->contentVersion(), version + 1);
    EXPECT_TRUE(shell->sidebarExpanded());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "searchField");

    // The point of sale reads Esc itself.
    shell->switchToScreen("PosScreen", "Point de Vente");
    settle();
    shell->currentModule()->setFocus();
    pressEscape(shell->currentModule());
    EXPECT_EQ(shell->currentScreenId(), "PosScreen");

    // So do the settings; opened from home, their way back leads home.
    shell->goHome();
    shell->openParametres();
    settle();
    EXPECT_EQ(shell->currentScreenId(), "ParametresScreen");
    pressEscape(shell->currentModule());
    settle();
    EXPECT_EQ(shell->currentModule(), nullptr);

    // Other keys are not the shell's.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    EXPECT_FALSE(shell->handleKey(&other));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(shell->handleKey(&release));
}

TEST_F(ErpShellTest, SettingsFromAModuleOpenOnItsSectionAndGoBackToItsFirstPage) {
    auto* shell = openShell();
    shell->switchToScreen("ClientScreen", "Clients");
    settle();
    shell->moduleNavigator()->push(new QWidget);
    QWidget* before = shell->currentModule();

    shell->openParametres();
    settle();
    parametres::ParametresSection::waitForBackgroundForTests();
    settle();
    auto* settingsScreen = qobject_cast<parametres::ParametresScreen*>(shell->currentModule());
    ASSERT_NE(settingsScreen, nullptr);
    EXPECT_EQ(shell->currentTitle(), "Paramètres");
    EXPECT_EQ(settingsScreen->selectedKey(), parametres::ParametresScreen::sectionKeyForModuleCode("clients"));

    // The settings' own Esc runs their back action.
    settingsScreen->setFocus();
    pressEscape(settingsScreen);
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");
    EXPECT_EQ(shell->currentTitle(), "Clients");
    EXPECT_NE(shell->currentModule(), before) << "the module is built fresh";
    EXPECT_EQ(shell->moduleNavigator()->depth(), 1) << "at its first page";

    // A module without a settings section: no module code, but the way back.
    registerScreen("ProjetsScreen");
    shell->switchToScreen("ProjetsScreen", "Projets");
    shell->openParametres();
    settle();
    auto* plain = qobject_cast<parametres::ParametresScreen*>(shell->currentModule());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->selectedPosition(), 0);
    plain->setFocus();
    pressEscape(plain);
    EXPECT_EQ(shell->currentScreenId(), "ProjetsScreen");
}

TEST_F(ErpShellTest, QuickAccessSideBarAndPreferenceAgree) {
    prefs.remove("quick_access_codes");
    auto* shell = openShell();
    auto codesShown = [&] {
        std::vector<std::string> out;
        for (const auto& item : shell->sidebar()->inputs().quickAccessItems) out.push_back(item.moduleCode);
        return out;
    };
    // Defaults, of which only the registered ones show.
    EXPECT_EQ(shell->quickAccessCodes().codes(), QuickAccessCodes::defaults());
    EXPECT_EQ(codesShown(), (std::vector<std::string>{"crm_clients", "catalogue", "pos"}));
    shell->toggleQuickAccess("crm_clients");
    shell->toggleQuickAccess("crm_clients");
    EXPECT_EQ(codesShown(), (std::vector<std::string>{"catalogue", "pos", "crm_clients"}));
    EXPECT_EQ(*prefs.getStringList("quick_access_codes"),
              (std::vector<std::string>{"catalogue", "pos", "stocks", "tiers_payants", "crm_clients"}));
    settle();
    EXPECT_EQ(shell->sidebar()->findChildren<QPushButton*>("quickAccessItem").size(), 3);
}

TEST_F(ErpShellTest, SwitchingCollapsesTheSideBarEmptiesTheSearchAndRebuildsTheSameModule) {
    auto* shell = openShell();
    button(shell->sidebar(), "toggleBtn")->click();
    shell->topbar()->searchBar()->field()->setText("cli");
    EXPECT_EQ(shell->searchQuery(), "cli");
    shell->switchToScreen("ClientScreen", "Clients");
    EXPECT_TRUE(shell->searchQuery().isEmpty());
    EXPECT_FALSE(shell->sidebarExpanded());
    EXPECT_TRUE(shell->homeSidebarExpanded());
    EXPECT_FALSE(shell->topbar()->isVisible()) << "a module has no top bar";
    QWidget* first = shell->currentModule();
    const int version = shell->contentVersion();
    shell->switchToScreen("ClientScreen", "Clients");
    EXPECT_EQ(shell->contentVersion(), version + 1);
    EXPECT_NE(shell->currentModule(), first);
    // From one module to another the collapsed form is what is remembered.
    shell->switchToScreen("CatalogueScreen", "Catalogue");
    EXPECT_FALSE(shell->homeSidebarExpanded());
    shell->goHome();
    settle();
    EXPECT_FALSE(shell->sidebarExpanded());
    EXPECT_TRUE(shell->topbar()->searchBar()->field()->text().isEmpty());
    // Unregistered screens open nothing; a back attempt at a module's first page goes home.
    shell->switchToScreen("TresorerieScreen", "Trésorerie");
    EXPECT_EQ(shell->currentModule(), nullptr);
    shell->switchToScreen("CatalogueScreen", "Catalogue");
    EXPECT_FALSE(shell->moduleNavigator()->pop());
    settle();
    EXPECT_EQ(shell->currentModule(), nullptr);
}

TEST_F(ErpShellTest, DashboardHomeHasNeitherSideBarNorTopBarUntilAModuleOpens) {
    auto g = parametres::ParametresGeneraux::defaut();
    g.interfaceUI.layoutAccueil = "dashboard";
    settings->sauvegarderParametresGeneraux(g);
    auto* shell = openShell();
    EXPECT_FALSE(shell->sidebar()->isVisible());
    EXPECT_FALSE(shell->topbar()->isVisible());
    shell->switchToScreen("CatalogueScreen", "Catalogue");
    EXPECT_TRUE(shell->sidebar()->isVisible());
    EXPECT_FALSE(shell->topbar()->isVisible());
    shell->goHome();
    EXPECT_FALSE(shell->sidebar()->isVisible());
}

// The settings opened from the dashboard's gear show the side bar's entries,
// and switching to the classic home there leaves them shown on the way back:
// a side bar first built while the dashboard hid it drew none of them.
TEST_F(ErpShellTest, TheSideBarFirstShownFromTheDashboardHomeDrawsItsEntries) {
    auto g = parametres::ParametresGeneraux::defaut();
    g.interfaceUI.layoutAccueil = "dashboard";
    settings->sauvegarderParametresGeneraux(g);
    auto* shell = openShell();
    ASSERT_FALSE(shell->sidebar()->isVisible());
    shell->grab();  // the dashboard home drawn, as on screen
    const auto entreesPeintes = [shell] {
        QWidget* side = shell->sidebar();
        const QImage image = side->grab().toImage();
        std::vector<std::string> muettes;
        int vues = 0;
        for (auto* b : side->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(side) || b->width() <= 0) continue;
            ++vues;
            // Every entry draws light strokes (its icon, its text, the logo's
            // white tile) over the dark gradient.
            const QRect r = QRect(b->mapTo(side, QPoint(0, 0)), b->size()).intersected(image.rect());
            bool claire = false;
            for (int y = r.top(); y <= r.bottom() && !claire; ++y)
                for (int x = r.left(); x <= r.right() && !claire; ++x) claire = image.pixelColor(x, y).lightness() > 150;
            if (!claire) muettes.push_back(b->objectName().toStdString());
        }
        EXPECT_GT(vues, 3);
        return muettes;
    };
    g.interfaceUI.layoutAccueil = "classique";
    settings->sauvegarderParametresGeneraux(g);
    shell->openParametres();
    settle();
    ASSERT_TRUE(qobject_cast<parametres::ParametresScreen*>(shell->currentModule()));
    EXPECT_EQ(entreesPeintes(), std::vector<std::string>{});
    auto* back = shell->currentModule()->findChild<QToolButton*>("backButton");
    ASSERT_TRUE(back);
    back->click();
    settle();
    EXPECT_EQ(shell->currentModule(), nullptr);
    ASSERT_TRUE(shell->sidebar()->isVisible());
    EXPECT_EQ(entreesPeintes(), std::vector<std::string>{});
}

TEST_F(ErpShellTest, TheSideBarOpensTheRegisteredModuleScreensAndTheirOwnLinks) {
    registerScreen("TiersPayantListScreen");
    auto* shell = openShell();
    std::vector<std::string> titles;
    for (const auto& c : shell->sidebar()->inputs().categories) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"CRM", "Ventes", "Inventaire"}));
    // The payer organisations open the client directory through the shell.
    shell->switchToScreen("TiersPayantListScreen", "Tiers payants");
    ASSERT_TRUE(lastOpenModule);
    auto* clients = new QWidget;
    clients->setProperty("moduleScreenId", "ClientScreen");
    lastOpenModule(clients, "Clients");
    EXPECT_EQ(shell->currentModule(), clients);
    EXPECT_EQ(shell->currentTitle(), "Clients");
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");
}

TEST_F(ErpShellTest, AdministrationEntriesFollowRightsAndRegisteredScreens) {
    registerScreen("UsersManagementScreen");
    registerScreen("AuditLogScreen");
    auto* shell = openShell();
    EXPECT_TRUE(shell->sidebar()->findChild<QPushButton*>("navUtilisateurs"));
    EXPECT_TRUE(shell->sidebar()->findChild<QPushButton*>("navAudit"));
    EXPECT_FALSE(shell->sidebar()->findChild<QPushButton*>("navAnalytiques")) << "no analytics screen yet";
    signInAs(users::User{.id = "u-2", .firstName = "Paul", .directPermissions = {{"utilisateurs", {"consulter"}}}});
    EXPECT_TRUE(shell->showUtilisateurs());
    EXPECT_FALSE(shell->showAudit());
    signInAs(users::User{.id = "u-3", .firstName = "Zoé", .directPermissions = {{"pos", {"vendre"}}}});
    EXPECT_FALSE(shell->showUtilisateurs());
    button(shell->sidebar(), "navParametres")->click();
    EXPECT_EQ(shell->currentScreenId(), "ParametresScreen");
}

TEST_F(ErpShellTest, TabletWidthKeepsTheSideBarCollapsedAndItsToggleDoesNothing) {
    auto* shell = openShell(800, 600);
    button(shell->sidebar(), "toggleBtn")->click();
    settle();
    EXPECT_FALSE(shell->sidebar()->inputs().expanded);
    EXPECT_FALSE(shell->sidebarExpanded());
    EXPECT_EQ(shell->sidebar()->parentWidget()->width(), ErpShell::kCollapsedWidth);
}

TEST_F(ErpShellTest, LogoutAsksFirstAndCancelChangesNothing) {
    auto* shell = openShell();
    auto answer = [&](const char* buttonName) {
        shell->logout();
        auto* dialog = shell->findChild<QDialog*>("logoutDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("logoutText")->text(),
                  "Voulez-vous vraiment vous déconnecter\nde votre session en cours ?");
        button(dialog, buttonName)->click();
        settle();
    };
    answer("logoutCancel");
    EXPECT_TRUE(users->currentUser());
    EXPECT_EQ(backToLogin, 0);
    answer("logoutConfirm");
    EXPECT_FALSE(users->currentUser());
    EXPECT_EQ(backToLogin, 1);
    EXPECT_TRUE(AuditService::currentUserId().empty());
}

TEST_F(ErpShellTest, AFlyoutStaysWhenThePointerReachesItInTime) {
    auto* shell = openShell();
    ASSERT_FALSE(shell->sidebar()->inputs().expanded);
    auto* category = shell->sidebar()->category("CRM");
    ASSERT_NE(category, nullptr);
    auto enter = [](QWidget* w) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &e);
    };
    auto leave = [](QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    };
    enter(category->button());
    FlyoutPanel* panel = category->panel();
    ASSERT_NE(panel, nullptr);
    QTest::qWait(220);  // the entrance slide ends at its place
    EXPECT_EQ(panel->x(), category->button()->mapTo(shell, QPoint(0, 0)).x() + category->button()->width() + 4);
    EXPECT_EQ(panel->findChildren<QPushButton*>("flyoutItem").size(), 1) << "only the registered client screen";

    // Across the gap within 150 ms: kept.
    leave(category->button());
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(category->panel(), panel);
    enter(panel);
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(category->panel(), panel);

    // Back on the button while the removal is pending: still the one panel.
    leave(panel);
    clock->advance(std::chrono::milliseconds(149));
    enter(category->button());
    EXPECT_EQ(category->panel(), panel);
    EXPECT_EQ(shell->findChildren<FlyoutPanel*>().size(), 1);

    // Resting outside both for 150 ms removes it.
    leave(category->button());
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_EQ(category->panel(), nullptr);

    // Choosing a module hides at once and opens it.
    enter(category->button());
    category->panel()->findChildren<QPushButton*>("flyoutItem").at(0)->click();
    settle();
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");
    EXPECT_TRUE(shell->findChildren<FlyoutPanel*>().empty());
}

TEST_F(ErpShellTest, AnExpandedCategoryUnfoldsInPlaceAndKeepsItsStateAcrossForms) {
    auto* shell = openShell();
    auto toggle = [&] { return button(shell->sidebar(), "toggleBtn"); };
    toggle()->click();
    settle();
    QTest::qWait(300);  // the column's width animation
    ASSERT_TRUE(shell->sidebar()->inputs().expanded);
    auto* crm = shell->sidebar()->category("CRM");
    ASSERT_NE(crm, nullptr);
    EXPECT_FALSE(crm->isOpen());
    button(crm, "categoryButton")->click();
    EXPECT_TRUE(crm->isOpen());
    EXPECT_EQ(crm->panel(), nullptr) << "no flyout in the expanded form";
    toggle()->click();
    settle();
    toggle()->click();
    settle();
    QTest::qWait(300);
    settle();
    crm = shell->sidebar()->category("CRM");
    EXPECT_TRUE(crm->isOpen()) << "the open state survives collapsing and expanding";
    EXPECT_EQ(crm->findChildren<QPushButton*>("inlineModule").size(), 1);
    crm->findChildren<QPushButton*>("inlineModule").at(0)->click();
    settle();
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");
    EXPECT_FALSE(shell->sidebar()->inputs().expanded) << "a module collapses the side bar";
}

// Every category title reads whole beside its chevron (expanded side bar)
// and beside its count (flyout), at a laptop's size and at the narrowest
// desktop: a long one goes onto a second line, the row growing with it.
class ErpShellAllModulesTest : public ErpShellTest {
protected:
    void SetUp() override {
        testing::ShellTest::SetUp();
        registerAllModuleScreens();
        signInAs(admin);
    }
};

TEST_F(ErpShellAllModulesTest, CategoryTitlesShowWholeBesideTheirChevronAndCount) {
    // Whole: every wrapped line inside the label, and the label clear of its neighbour.
    auto whole = [](QLabel* title, QWidget* beside, const QString& expected, const std::string& where) {
        ASSERT_NE(title, nullptr) << where;
        ASSERT_NE(beside, nullptr) << where;
        EXPECT_EQ(title->text(), expected) << where;
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << where;
        const QRect t(title->mapTo(title->window(), QPoint(0, 0)), title->size());
        const QRect b(beside->mapTo(beside->window(), QPoint(0, 0)), beside->size());
        EXPECT_LE(t.right(), b.left()) << where;
        EXPECT_TRUE(title->parentWidget()->rect().contains(title->geometry())) << where;
        EXPECT_TRUE(beside->parentWidget()->rect().contains(beside->geometry())) << where;
    };
    for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        auto* shell = openShell(size.width(), size.height());
        const std::string at = std::to_string(size.width());
        auto titles = shell->sidebar()->inputs().categories;
        ASSERT_TRUE(std::ranges::any_of(titles, [](const auto& c) { return c.title == "Comptabilité & Finance"; }));
        button(shell->sidebar(), "toggleBtn")->click();
        settle();
        QTest::qWait(300);  // the column's width animation
        settle();
        for (const auto& c : titles) {
            auto* category = shell->sidebar()->category(c.title);
            ASSERT_NE(category, nullptr) << c.title;
            whole(category->findChild<QLabel*>("categoryTitle"), category->findChild<QLabel*>("categoryChevron"),
                  QString::fromStdString(c.title), at + " expanded " + c.title);
        }
        auto* compta = shell->sidebar()->category("Comptabilité & Finance");
        EXPECT_GT(compta->button()->height(), shell->sidebar()->category("CRM")->button()->height())
            << "the two-line title's row grows";
        button(shell->sidebar(), "toggleBtn")->click();
        settle();
        QTest::qWait(300);
        settle();
        for (const auto& c : titles) {
            auto* category = shell->sidebar()->category(c.title);
            category->showFlyout();
            ASSERT_NE(category->panel(), nullptr) << c.title;
            QTest::qWait(200);  // the entrance slide
            whole(category->panel()->findChild<QLabel*>("flyoutTitle"),
                  category->panel()->findChild<QLabel*>("flyoutCount"), QString::fromStdString(c.title),
                  at + " flyout " + c.title);
            // The taller header still leaves every module row its full height.
            for (auto* item : category->panel()->findChildren<QPushButton*>("flyoutItem"))
                EXPECT_LE(item->geometry().bottom(), category->panel()->height()) << at << " " << c.title;
            category->hideFlyout();
        }
        windows.clear();
    }
}

TEST(FlyoutPanelTest, APanelNearTheBottomMovesUp) {
    QWidget window;
    window.resize(400, 300);
    SideCategory category{.title = "CRM", .modules = std::vector<ModuleItem>(3)};
    FlyoutPanel panel(category, QPoint(66, 250), {}, {}, {}, &window);
    const int height = FlyoutPanel::estimatedHeight(3);
    EXPECT_EQ(height, 218);
    EXPECT_EQ(panel.height(), height);
    EXPECT_EQ(panel.findChild<QLabel*>("flyoutCount")->text(), "3");
    // The entrance slides in; its end place keeps the bottom 16 px above the window's.
    QTest::qWait(220);
    EXPECT_EQ(panel.y(), 300 - height - 16);
    EXPECT_EQ(panel.x(), 66);
}

// A LAN client whose server stops: within the next ping the layer covers
// the shell, and it goes when a ping succeeds again.
class ErpShellClientTest : public ErpShellTest {
protected:
    void SetUp() override {
        ErpShellTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        port = server->port();
        const auto [user, password] = server->localCredential();
        ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(port), user, password));
        clientDatabase = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = clientDir.path(), .preferences = &clientPrefs, .repository = &clientRepo});
        clientDatabase->initializeClientMode();
        database = clientDatabase.get();
    }
    void TearDown() override {
        ErpShellTest::TearDown();
        server.reset();
    }
    tavrin::testing::TempDir clientDir;
    Preferences clientPrefs{clientDir.file("preferences.json")};
    tavrin::testing::RecordingDataRepository clientRepo;
    std::unique_ptr<IsarDatabaseService> clientDatabase;
    std::unique_ptr<EmbeddedCouchServer> server;
    int port = 0;
};

// A till the server answered "removed" says so where it said it was
// connected, and the badge leads to the section that joins it again.
TEST_F(ErpShellClientTest, ARemovedTillSaysSoInsteadOfConnected) {
    auto* shell = openShell();
    ASSERT_TRUE(shell->isClientMode());
    EXPECT_EQ(shell->topbar()->badge()->label(), "Serveur connecté");
    connection.noteRemovedFromServer();
    clock->advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(shell->topbar()->badge()->label(), "Poste retiré du serveur");
    EXPECT_FALSE(shell->blockingOverlay()->isVisible()) << "reached, so no overlay: the badge and the section say it";
    const auto data = ErpStatusBadge::dataFor(true, true, MongoSyncStatus::disconnected, [] {}, [] {}, 0, true);
    EXPECT_TRUE(static_cast<bool>(data.onTap)) << "the badge opens the synchronisation settings";
}

TEST_F(ErpShellClientTest, TheBlockingLayerCoversTheShellWhileTheServerIsStopped) {
    auto* shell = openShell();
    ASSERT_TRUE(shell->isClientMode());
    EXPECT_FALSE(shell->blockingOverlay()->isVisible());
    EXPECT_EQ(shell->topbar()->badge()->label(), "Serveur connecté");

    server->stop();
    clock->advance(std::chrono::seconds(9));
    settle();
    EXPECT_FALSE(shell->blockingOverlay()->isVisible()) << "no ping before 10 s";
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_TRUE(shell->blockingOverlay()->isVisible());
    EXPECT_EQ(shell->blockingOverlay()->geometry(), shell->rect());
    EXPECT_EQ(shell->topbar()->badge()->label(), "Serveur déconnecté");
    // Nothing under it can be used, Esc included.
    shell->switchToScreen("ClientScreen", "Clients");
    settle();
    pressEscape(shell->currentModule());
    EXPECT_EQ(shell->currentScreenId(), "ClientScreen");

    server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
    ASSERT_TRUE(server->start(false));
    // Asked every second while it is away: the layer leaves as soon as the
    // server answers, and the screen under it has its keys back.
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_FALSE(shell->blockingOverlay()->isVisible());
    EXPECT_FALSE(shell->blockingOverlay()->hasFocus()) << "the keyboard is the screen's again";
}

// A client machine shows the modules' names its server keeps, in the side
// bar and in the terminology the screens read, asked away from the main
// thread; a rename made on the server meanwhile shows on the way back home.
class ErpShellClientLabelsTest : public ErpShellTest {
protected:
    static void SetUpTestSuite() { registerModuleLabelsLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        ErpShellTest::SetUp();
        users::User stored = admin;
        stored.passwordHash = users::UserService::hashPassword("chef-1");
        addAccount(stored);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(
            "http://127.0.0.1:" + std::to_string(server->port()), std::pair<std::string, std::string>{"chef", "chef-1"});
        ASSERT_TRUE(poste->connected);
        database = &poste->db;
    }
    void TearDown() override {
        ErpShellTest::TearDown();
        AppTerminologyService::instance().apply({});
        database = nullptr;
        poste.reset();
        server.reset();
    }
    static std::string sideTitleOf(const ErpShell& shell, const std::string& code) {
        for (const auto& category : shell.filteredSideCategories())
            for (const auto& m : category.modules)
                if (m.moduleCode == code) return m.title;
        return {};
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
};

TEST_F(ErpShellClientLabelsTest, TheSideBarAndTerminologyShowTheServersNamesAndFollowARename) {
    renommerModule(*service, "crm_clients", "Fichier clients", "", "Fiche");
    auto* shell = openShell();
    ASSERT_TRUE(shell->isClientMode());
    EXPECT_EQ(sideTitleOf(*shell, "crm_clients"), "Fichier clients");
    EXPECT_EQ(AppTerminologyService::instance().singular("crm_clients", "Client"), "Fiche");

    renommerModule(*service, "crm_clients", "Patients", "", "Patient");
    shell->switchToScreen("ClientScreen", "Clients");
    settle();
    shell->goHome();
    settle();
    EXPECT_EQ(sideTitleOf(*shell, "crm_clients"), "Patients");
    EXPECT_EQ(AppTerminologyService::instance().singular("crm_clients", "Client"), "Patient");

    // A server gone: the names shown stay, never the built-in ones in their place.
    server->stop();
    shell->goHome();
    settle();
    EXPECT_EQ(sideTitleOf(*shell, "crm_clients"), "Patients");
}

TEST_F(ErpShellTest, TheServerMachineRunsNoPingAndNeverBlocks) {
    auto* shell = openShell();
    EXPECT_FALSE(shell->isClientMode());
    clock->advance(std::chrono::seconds(30));
    settle();
    EXPECT_FALSE(shell->blockingOverlay()->isVisible());
    EXPECT_EQ(shell->topbar()->badge()->label(), "Non synchronisé");
    // Client machines following this server: the badge says it serves them, and still offers the cloud.
    postesConnectes = 2;
    clock->advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(shell->topbar()->badge()->label(), "Serveur local · 2 postes connectés");
    QTest::mouseClick(shell->topbar()->badge(), Qt::LeftButton);
    EXPECT_EQ(syncs, 1);
    postesConnectes = 0;
    clock->advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(shell->topbar()->badge()->label(), "Non synchronisé");
    syncStatus.set(MongoSyncStatus::connected);
    EXPECT_EQ(shell->topbar()->badge()->label(), "Synchronisé");
    QTest::mouseClick(shell->topbar()->badge(), Qt::LeftButton);
    EXPECT_EQ(syncs, 2);
    syncStatus.set(MongoSyncStatus::syncing);
    QTest::mouseClick(shell->topbar()->badge(), Qt::LeftButton);
    EXPECT_EQ(syncs, 2) << "no click action while synchronising";
}

}  // namespace
}  // namespace tavrin::home

namespace tavrin::home {
namespace {

TEST_F(ErpShellTest, TheSignedInUsersStaffPhotoShowsInTheBar) {
    personnel::Personnel member;
    member.id = 7;
    member.nom = "Chef";
    member.prenom = "Claire";
    member.statut = "Actif";
    member.avatar = "img_pers_7.jpg";
    service->addPersonnel(member);
    users::User linked = admin;
    linked.personnelId = 7;
    signInAs(linked);
    auto* shell = openShell();
    bool shown = false;
    for (auto* image : shell->findChildren<SyncedImageWidget*>())
        shown = shown || image->image() == std::optional<std::string>("img_pers_7.jpg");
    EXPECT_TRUE(shown);
}

// A company logo that cannot be read leaves a narrow gap before the name,
// not an empty 40 px box; the floor plan switched off does not open from
// the side bar but says where its switch is.
TEST_F(ErpShellTest, AnUnreadableLogoLeavesAGapAndTheFloorPlanSwitchedOffSaysWhereToSwitchItOn) {
    auto g = settings->parametresGeneraux().value_or(parametres::ParametresGeneraux::defaut());
    g.identite.raisonSociale = "Epicerie Awa";
    g.identite.logoPath = "/nonexistent/logo-absent.png";
    g.clients.gestionTables = false;
    settings->sauvegarderParametresGeneraux(g);
    registerScreen("VueSalleScreen");
    auto* shell = openShell();
    QApplication::processEvents();
    auto* logo = shell->findChild<SyncedImageWidget*>("topbarLogo");
    auto* gap = shell->findChild<QWidget*>("logoGap");
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(gap, nullptr);
    for (int i = 0; i < 50 && gap->isHidden(); ++i) {
        settle();
        QTest::qWait(10);
    }
    EXPECT_TRUE(logo->isHidden()) << logo->resolved() << logo->image().value_or("<none>");
    EXPECT_FALSE(gap->isHidden()) << logo->resolved() << logo->image().value_or("<none>");
    EXPECT_EQ(gap->width(), 12);

    shell->switchToScreen("VueSalleScreen", "Plan de salle");
    EXPECT_EQ(shell->currentModule(), nullptr) << "nothing opened";
    EXPECT_EQ(MessageBar::of(shell)->text(),
              QString::fromUtf8("Le plan de salle est désactivé : activez « Gestion des tables » dans Paramètres › Clients."));
    g.clients.gestionTables = true;
    settings->sauvegarderParametresGeneraux(g);
    shell->switchToScreen("VueSalleScreen", "Plan de salle");
    EXPECT_NE(shell->currentModule(), nullptr);
}

}  // namespace
}  // namespace tavrin::home

