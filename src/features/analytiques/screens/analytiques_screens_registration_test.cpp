#include "features/analytiques/screens/analytiques_screens_registration.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include "features/home/widgets/erp_layout.h"
#include "features/home/widgets/erp_shell_mobile.h"
#include "features/home/widgets/erp_sidebar.h"
#include "features/home/widgets/shell_test_fixture.h"

namespace tavrin::analytiques {
namespace {

class AnalytiquesShellsTest : public home::testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registerAnalytiquesScreens(registry);
    }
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
    for (const auto& [user, shown] : {std::pair{with, true}, std::pair{without, false}}) {
        signInAs(user);
        auto* desktop = show(new home::ErpShell(options()));
        EXPECT_EQ(desktop->sidebar()->findChild<QPushButton*>("navAnalytiques") != nullptr, shown) << user.firstName;
        EXPECT_EQ(drawerHasAnalytics(user), shown) << user.firstName;
    }
}

}  // namespace
}  // namespace tavrin::analytiques
