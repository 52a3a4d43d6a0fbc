/*
 * Checks that a single registration call makes the analytics screen reachable in both shells and
 * installs the hooks that open detail pages. The shell tests build a desktop sidebar and a mobile
 * drawer list from the same registry and compare what two users see. The detail test puts a real
 * screen on a page stack, calls the hooks with a hand-made description and inspects the page that
 * lands on top.
 */
#include "features/analytiques/screens/analytiques_screens_registration.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/ventes/screens/cash_screen_support.h"

#include "features/home/widgets/erp_layout.h"
#include "features/home/widgets/erp_shell_mobile.h"
#include "features/home/widgets/erp_sidebar.h"
#include "features/home/widgets/shell_test_fixture.h"

namespace tavrin::analytiques {
namespace {

// Adds the analytics screen to the registry used by the shell fixture, so the sidebar and the
// drawer are both built from one registration.
class AnalytiquesShellsTest : public home::testing::ShellTest {
protected:
    void SetUp() override {
        // The base set-up runs first, then the registration fills the registry before a test
        // builds a shell from it.
        ShellTest::SetUp();
        registerAnalytiquesScreens(registry);
    }
    // Looks for the screen id in the entries computed for this user; no mobile shell has to be
    // built or shown.
    bool drawerHasAnalytics(const users::User& user) {
        for (const auto& e : home::ErpShellMobile::drawerEntries(user, registry))
            if (e.screenId == "AnalytiquesScreen") return true;
        return false;
    }
};

TEST_F(AnalytiquesShellsTest, BothShellsOfferTheScreenOnlyToUsersWithTheModule) {
    ASSERT_TRUE(registry.contains("AnalytiquesScreen"));
    EXPECT_EQ(registry.settingsModuleCode("AnalytiquesScreen"), "analytiques");
    const users::User with{.id = "u-1", .firstName = "Awa", .directPermissions = {{"analytiques", {"consulter"}}}};
    const users::User without{.id = "u-2", .firstName = "Paul", .directPermissions = {{"pos", {"vendre"}}}};
    // Sign-in comes before the shell is built, while the drawer check takes the user as an
    // argument.
    for (const auto& [user, shown] : {std::pair{with, true}, std::pair{without, false}}) {
        signInAs(user);
        auto* desktop = show(new home::ErpShell(options()));
        EXPECT_EQ(desktop->sidebar()->findChild<QPushButton*>("navAnalytiques") != nullptr, shown) << user.firstName;
        EXPECT_EQ(drawerHasAnalytics(user), shown) << user.firstName;
    }
}

// The tabs describe a chart's or a card's detail; the registration turns the
// description into the detail page: the chart on top, fixed rows as they were.
TEST(AnalytiquesTabDetails, ChartAndCardDescriptionsOpenTheirDetailPage) {
    ModuleScreenRegistry registry;
    registerAnalytiquesScreens(registry);
    AnalytiquesScreen::Options o;
    // The stub returns empty data at once, so the screen needs no backend to open.
    o.fetch = [](const DateTime&, const DateTime&) { return AnalyticsData{}; };
    o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
    auto* screen = new AnalytiquesScreen(std::move(o));
    PageStack stack(screen);
    stack.resize(1280, 800);
    stack.show();
    ventes::LatestLoad::waitForTests();
    QApplication::processEvents();

    ChartDetail detail{.title = QStringLiteral("CA par Vendeur"), .accent = Qt::blue};
    detail.chart = [] {
        auto* l = new QLabel(QStringLiteral("courbe"));
        l->setObjectName(QStringLiteral("anrChart"));
        return static_cast<QWidget*>(l);
    };
    DetailSection rows;
    rows.kind = DetailSection::Kind::staticTable;
    rows.title = QStringLiteral("Classement");
    rows.columns = {{QStringLiteral("Vendeur"), 2, false}, {QStringLiteral("CA"), 1, true}};
    rows.rows = {{"Awa", "1 000 FCFA"}};
    detail.sections = {rows};

    ASSERT_TRUE(analyticsTabHooks().showChartDetail);
    analyticsTabHooks().showChartDetail(*screen, detail);
    QApplication::processEvents();
    // The cast gives null for a page of another type, so the assertion below checks the kind of
    // page as well as its presence.
    auto* page = qobject_cast<AnalyticsDetailPage*>(stack.top());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("anrChart")), nullptr);
    auto* table = page->findChild<QTableView*>(QStringLiteral("analyticsTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Awa"));
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("1 000 FCFA"));
    // Removes the chart's page, so that the next look at the top of the stack finds what the card
    // hook opened.
    stack.pop();
    QApplication::processEvents();

    // The same description is reused without its chart maker: the chart label must be gone while
    // the fixed rows still show.
    detail.chart = nullptr;  // a card's detail
    detail.icon = "payments";
    analyticsTabHooks().showCardDetail(*screen, detail);
    QApplication::processEvents();
    page = qobject_cast<AnalyticsDetailPage*>(stack.top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("anrChart")), nullptr);
    EXPECT_NE(page->findChild<QTableView*>(QStringLiteral("analyticsTable")), nullptr);
    ventes::LatestLoad::waitForTests();
}

}  // namespace
}  // namespace tavrin::analytiques
