/*
 * Saves PNG pictures of the desktop and mobile shells at 1280 x 800 and 800 x 600, with extra ones
 * of the expanded side bar, a flyout and the open drawer. It checks only that each file could be
 * written; judging the look is left to a person.
 */
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "features/home/widgets/erp_layout.h"
#include "features/home/widgets/erp_shell_mobile.h"
#include "features/home/widgets/erp_sidebar.h"
#include "features/home/widgets/shell_test_fixture.h"

namespace tavrin::home {
namespace {

// Pictures of both shells for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
class ErpShellScreenshotsTest : public testing::ShellTest {};

TEST_F(ErpShellScreenshotsTest, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    registerAllModuleScreens();
    registerScreen("UsersManagementScreen");
    registerScreen("AuditLogScreen");
    auto g = settings->parametresGeneraux().value_or(parametres::ParametresGeneraux::defaut());
    g.identite.raisonSociale = "Boulangerie du Port";
    settings->sauvegarderParametresGeneraux(g);
    signInAs(users::User{.id = "u-boss", .firstName = "Claire", .lastName = "Chef", .groupName = "Direction",
                         .isAdmin = true});
    auto save = [&](QWidget* w, const char* name) {
        // 400 ms outlasts the 175 ms entrance of a flyout and the 200 ms growth of a category
        // list, so no picture catches them halfway.
        QTest::qWait(400);  // animations settle
        settle();
        EXPECT_TRUE(w->grab().save(dir + "/" + name));
    };
    for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{800, 600}}) {
        auto* shell = show(new ErpShell(options()), width, height);
        const QString size = QString("%1x%2").arg(width).arg(height);
        save(shell, ("shell-desktop-" + size + ".png").toUtf8().constData());
        if (width == 1280) {
            shell->sidebar()->findChild<QPushButton*>("toggleBtn")->click();
            save(shell, "shell-desktop-1280x800-expanded.png");
            // Back to the collapsed bar, because only collapsed categories open a flyout. The
            // category is looked up after the wait, as a rebuild of the side bar replaces these
            // widgets.
            shell->sidebar()->findChild<QPushButton*>("toggleBtn")->click();
            settle();
            QTest::qWait(400);
            auto* category = shell->sidebar()->category("Comptabilité & Finance");
            QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            // The hover is simulated: the event reaches the category's event filter, which opens
            // the panel without moving the real pointer.
            QApplication::sendEvent(category->button(), &e);
            save(shell, "shell-desktop-1280x800-flyout.png");
        }
        windows.clear();
        auto* mobile = show(new ErpShellMobile(options()), width, height);
        save(mobile, ("shell-mobile-" + size + ".png").toUtf8().constData());
        if (width == 800) {
            mobile->openDrawer();
            save(mobile, "shell-mobile-800x600-drawer.png");
        }
        windows.clear();
    }
}

}  // namespace
}  // namespace tavrin::home
