/*
 * Drives the mobile shell as a user would, through its drawer, bottom bar, app bar search and
 * logout dialog, and checks what ends up open, titled or marked. The fixture registers screens
 * before each test, because a drawer entry depends both on the user's rights and on the registry.
 * Tests that open a shell sign a user in first, act, and call settle() before reading results that
 * arrive later. One test works through the responsive layout instead, to check at which width it
 * swaps the mobile and desktop shells.
 */
#include "features/home/widgets/erp_shell_mobile.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/widgets/page_stack.h"
#include "core/widgets/synced_image_widget.h"
#include "features/home/widgets/erp_bottom_nav.h"
#include "features/home/widgets/erp_layout.h"
#include "features/home/widgets/responsive_erp_layout.h"
#include "features/home/widgets/shell_test_fixture.h"

namespace tavrin::home {
namespace {

using users::PermissionMap;
using users::User;

class ErpShellMobileTest : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The two administration screens come on top of the module ones. With them an admin's
        // drawer ends in "Journal d'audit"; with an empty registry the first test expects only
        // home and settings.
        registerAllModuleScreens();
        registerScreen("UsersManagementScreen");
        registerScreen("AuditLogScreen");
    }
    // The mobile shell is built directly here, so 800 x 600 only sets its size and plays no part
    // in choosing the shell.
    ErpShellMobile* openShell() { return show(new ErpShellMobile(options()), 800, 600); }
    // "Accueil | CRM: Calendrier | Administration: Paramètres"
    static std::string shape(const std::vector<DrawerEntry>& entries) {
        std::string out;
        // "-" stands for "no section yet", so the first entry opens a section even when its own
        // section is empty, as for "Accueil".
        QString section = QStringLiteral("-");
        for (const auto& e : entries) {
            // Only neighbouring entries are grouped. A section that came back later would be
            // written twice, so the string also checks the order of the drawer.
            if (e.section != section) {
                section = e.section;
                if (!out.empty()) out += " | ";
                if (!section.isEmpty()) out += section.toStdString() + ":";
            } else {
                out += ",";
            }
            // The space comes after a colon, a bar or a comma. "Accueil" and then two CRM entries
            // give "Accueil", "Accueil | CRM: Clients" and "Accueil | CRM: Clients, Tiers
            // payants".
            out += (out.empty() ? "" : " ") + e.label.toStdString();
        }
        return out;
    }
    // Null when the drawer has no entry with this code. Callers click the result unchecked, so
    // they may ask only for entries the signed-in user has.
    QPushButton* entry(ErpShellMobile* shell, const char* code) {
        for (auto* b : shell->drawer()->findChildren<QPushButton*>("drawerEntry"))
            if (b->property("entryCode").toString() == QLatin1String(code)) return b;
        return nullptr;
    }
};

TEST_F(ErpShellMobileTest, TheDrawerListsWhatTheUserMayOpen) {
    struct Case {
        const char* name;
        std::optional<User> user;
        std::string expected;
    };
    // Home and settings are expected in each case, even with nobody signed in. In the second case
    // "consulter" on "clients" gives two entries, while the same right on "utilisateurs" adds
    // nothing under Administration.
    const std::vector<Case> cases = {
        {"calendar only", User{.directPermissions = PermissionMap{{"crm_calendrier", {"consulter"}}}},
         "Accueil | CRM: Calendrier | Administration: Paramètres"},
        {"clients rights show the client list and the payer organisations",
         User{.directPermissions = PermissionMap{{"clients", {"consulter"}}, {"utilisateurs", {"consulter"}}}},
         "Accueil | CRM: Clients, Tiers payants | Administration: Paramètres"},
        {"nobody signed in", std::nullopt, "Accueil | Administration: Paramètres"},
        {"one payment entry", User{.directPermissions = PermissionMap{{"tpe", {"encaisser"}}}},
         "Accueil | Paiements: TavrinTPE | Administration: Paramètres"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all of them share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(ErpShellMobile::drawerEntries(c.user, registry)), c.expected);
    }
    const auto all = ErpShellMobile::drawerEntries(User{.isAdmin = true}, registry);
    // 30 in all: home, 26 module entries and three under Administration. A module entry added to
    // the drawer changes this number.
    EXPECT_EQ(all.size(), 1u + 26u + 3u) << "every module entry but analytics, whose screen is not there";
    EXPECT_EQ(all.back().label, "Journal d'audit");
    // Rights alone are not enough: without registered screens even an admin keeps just the two
    // entries that need none.
    ModuleScreenRegistry bare;
    EXPECT_EQ(shape(ErpShellMobile::drawerEntries(User{.isAdmin = true}, bare)), "Accueil | Administration: Paramètres");
}

TEST_F(ErpShellMobileTest, DrawerHeaderEntriesAndLogout) {
    // The empty first name is deliberate: it leaves the avatar without a letter, so "?" is shown.
    // With no group and no admin flag the role reads "Utilisateur".
    signInAs(User{.id = "u-1", .firstName = "", .directPermissions = PermissionMap{{"pos", {"vendre"}}}});
    auto* shell = openShell();
    EXPECT_EQ(shell->appBar()->findChild<QLabel*>("appBarTitle")->text(), "Accueil");
    QTest::mouseClick(static_cast<QPushButton*>(shell->bottomNav()->button("menu")), Qt::LeftButton);
    ASSERT_TRUE(shell->drawerOpen());
    EXPECT_EQ(shell->drawer()->findChild<QLabel*>("drawerAvatar")->text(), "?");
    EXPECT_EQ(shell->drawer()->findChild<QLabel*>("drawerRole")->text(), "Utilisateur");

    // Choosing an entry closes the drawer and marks its destination.
    entry(shell, "pos")->click();
    settle();
    EXPECT_FALSE(shell->drawerOpen());
    EXPECT_EQ(shell->currentTitle(), "Point de vente");
    EXPECT_EQ(shell->bottomNav()->selected().code, "pos");
    EXPECT_FALSE(shell->appBar()->isVisible()) << "no top bar while a module is open";

    // Settings from there, and back to the till with "Ventes" marked again.
    shell->openDrawer();
    entry(shell, "parametres")->click();
    settle();
    EXPECT_FALSE(shell->drawerOpen());
    EXPECT_EQ(shell->currentScreenId(), "ParametresScreen");
    // The bar falls back to "home" for a code it has no button for. The code belongs to the page,
    // which is why going back below marks "pos" again.
    EXPECT_EQ(shell->bottomNav()->selected().code, "home") << "\"parametres\" is not a destination";
    shell->currentModule()->setFocus();
    // Escape in the open module counts as going back: the settings leave and the till opened
    // before them returns.
    QTest::keyClick(shell->currentModule(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(shell->currentScreenId(), "PosScreen");
    EXPECT_EQ(shell->bottomNav()->selected().code, "pos");

    // A back attempt at the module's first page goes home.
    EXPECT_FALSE(shell->moduleNavigator()->pop());
    settle();
    EXPECT_EQ(shell->currentModule(), nullptr);
    EXPECT_EQ(shell->currentNavCode(), "home");

    // Logout: "Annuler" keeps everything, "Se déconnecter" signs out.
    for (const char* answer : {"logoutCancel", "logoutConfirm"}) {
        // Cancel has to come first: the second round needs a user who is still signed in. The
        // drawer is opened again for each answer.
        shell->openDrawer();
        shell->drawer()->findChild<QPushButton*>("drawerLogout")->click();
        auto* dialog = shell->findChild<QDialog*>("logoutDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("logoutText")->text(), "Voulez-vous vraiment vous déconnecter ?");
        dialog->findChild<QPushButton*>(answer)->click();
        settle();
    }
    EXPECT_FALSE(users->currentUser());
    // Checked after both rounds, so a count of 1 also shows that "Annuler" did not lead to the
    // sign-in.
    EXPECT_EQ(backToLogin, 1);
}

TEST_F(ErpShellMobileTest, TheBottomBarOpensOnlyWhatTheUserMayOpen) {
    signInAs(User{.id = "u-1", .firstName = "Léa", .directPermissions = PermissionMap{{"stocks", {"consulter"}}}});
    auto* shell = openShell();
    auto tap = [&](const char* code) {
        QTest::mouseClick(static_cast<QPushButton*>(shell->bottomNav()->button(code)), Qt::LeftButton);
        settle();
    };
    tap("pos");
    EXPECT_EQ(shell->currentModule(), nullptr) << "no access to the till: nothing happens";
    EXPECT_EQ(shell->bottomNav()->selected().code, "home");
    tap("stocks");
    EXPECT_EQ(shell->currentScreenId(), "StockScreen");
    EXPECT_EQ(shell->currentTitle(), "Stocks");
    EXPECT_EQ(shell->bottomNav()->selected().code, "stocks");
    // A refused tap also leaves an open module alone: the stock screen stays where it is.
    tap("crm_clients");
    EXPECT_EQ(shell->currentScreenId(), "StockScreen");
    tap("home");
    EXPECT_EQ(shell->currentModule(), nullptr);
    EXPECT_EQ(shell->currentTitle(), "Accueil");
    // A module opened from the home gets an empty code: "Accueil" stays marked.
    shell->switchTo(new QWidget, "Catalogue", "");
    EXPECT_EQ(shell->bottomNav()->selected().code, "home");
}

TEST_F(ErpShellMobileTest, TheAppBarSearch) {
    signInAs(User{.id = "u-1", .firstName = "Léa", .isAdmin = true});
    auto* shell = openShell();
    shell->activateWindow();
    // A widget reports focus only while its window is active, so the hasFocus() checks below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell));
    shell->appBar()->findChild<QPushButton*>("appBarSearch")->click();
    EXPECT_TRUE(shell->searchOpen());
    EXPECT_TRUE(shell->searchField()->hasFocus());
    shell->searchField()->setText("stock");
    EXPECT_EQ(shell->searchQuery(), "stock");
    auto* clear = shell->appBar()->findChild<QPushButton*>("appBarSearchClear");
    EXPECT_TRUE(clear->isVisible());
    // Clearing empties the query but keeps the search open and focused, whereas the back button
    // below closes it and drops the text as well.
    clear->click();
    EXPECT_TRUE(shell->searchQuery().isEmpty());
    EXPECT_TRUE(shell->searchField()->hasFocus());
    EXPECT_FALSE(clear->isVisible());
    shell->searchField()->setText("ca");
    shell->appBar()->findChild<QPushButton*>("appBarSearchBack")->click();
    EXPECT_FALSE(shell->searchOpen());
    EXPECT_TRUE(shell->searchQuery().isEmpty());
}

TEST_F(ErpShellMobileTest, TheMainLayoutSwapsShellsAt1024AndRebuildsThem) {
    signInAs(User{.id = "u-1", .firstName = "Léa", .isAdmin = true});
    int backs = 0;
    // The layout gets its own way back, counted apart from the fixture's backToLogin, so the end
    // of the test can tell which of the two ran.
    auto* layout = show(new ResponsiveErpLayout([&] { ++backs; }, nullptr, options()), 1280, 800);
    auto* desktop = qobject_cast<ErpShell*>(layout->shell());
    ASSERT_NE(desktop, nullptr);
    // Opens a module so that a fresh desktop shell can be told from this one: the new one has no
    // current module.
    desktop->switchToScreen("CatalogueScreen", "Catalogue");
    // 1023 is the widest mobile width and 1024 the narrowest desktop one, so the two resizes test
    // both sides of the limit.
    layout->resize(1023, 700);
    settle();
    EXPECT_NE(qobject_cast<ErpShellMobile*>(layout->shell()), nullptr);
    layout->resize(1024, 700);
    settle();
    auto* again = qobject_cast<ErpShell*>(layout->shell());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->currentModule(), nullptr) << "built from scratch";
    // Its logout ends in the opener's way back to the sign-in.
    again->logout();
    again->findChild<QDialog*>("logoutDialog")->findChild<QPushButton*>("logoutConfirm")->click();
    settle();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(backToLogin, 0);
}

}  // namespace
}  // namespace tavrin::home

namespace tavrin::home {
namespace {

TEST_F(ErpShellMobileTest, TheDrawerShowsTheSignedInUsersStaffPhoto) {
    personnel::Personnel member;
    member.id = 7;
    member.nom = "Sy";
    member.prenom = "Awa";
    member.statut = "Actif";
    member.avatar = "img_pers_7.jpg";
    service->addPersonnel(member);
    // personnelId 7 ties the account to the staff member with id 7. The picture comes from that
    // record, as the user given here carries none.
    signInAs(users::User{.id = "u-7", .firstName = "Awa", .isAdmin = true, .personnelId = 7});
    auto* shell = openShell();
    settle();
    auto* photo = shell->drawer()->findChild<SyncedImageWidget*>("drawerPhoto");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->image(), std::optional<std::string>("img_pers_7.jpg"));
}

}  // namespace
}  // namespace tavrin::home
