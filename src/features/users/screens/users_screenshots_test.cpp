#include <QApplication>
#include <QPixmap>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "features/audit/screens/audit_log_screen.h"
#include "features/users/screens/groups_management_screen.h"
#include "features/users/screens/users_management_screen.h"
#include "features/users/services/users_test_fixture.h"
#include "features/users/widgets/group_form_dialog.h"
#include "features/users/widgets/user_form_dialog.h"

namespace tavrin::users {
namespace {

// Pictures of the three screens for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
class UsersScreenshotsTest : public testing::UsersServiceTest {
protected:
    PostedValueNotifier<int> refresh{0};
};

TEST_F(UsersScreenshotsTest, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    service->addPermissionGroup(PermissionGroup{.id = "g-vente", .name = "Vente", .description = "Comptoir et caisse",
                                                .permissions = PermissionMap{{"clients", {"creer", "modifier"}}, {"caisse", {"consulter"}}},
                                                .createdAt = DateTime::now()});
    const User boss{.id = "u-boss", .username = "c.chef", .email = "claire@exemple.fr", .firstName = "Claire", .lastName = "Chef",
                    .phone = "0601020304", .isAdmin = true, .createdAt = DateTime::now()};
    service->addUser(boss);
    service->addUser(User{.id = "u-1", .username = "l.martin", .email = "lea@exemple.fr", .firstName = "Léa", .lastName = "Martin",
                          .groupId = "g-vente", .groupName = "Vente", .createdAt = DateTime::now().subtract(std::chrono::hours(30)),
                          .lastLogin = DateTime::now().subtract(std::chrono::minutes(12))});
    service->addUser(User{.id = "u-2", .username = "p.durand", .email = "paul@exemple.fr", .firstName = "Paul", .lastName = "Durand",
                          .directPermissions = PermissionMap{{"clients", {"creer"}}}, .isActive = false, .createdAt = DateTime::now()});
    users->initialize();
    signInAs(boss);
    audit->log("logout", Json{{"utilisateur", "c.chef"}, {"nomComplet", "Claire Chef"}}, "u-boss");
    audit->logSystem({.actionKey = "login_failed", .after = Json{{"raison", "Identifiants invalides"}, {"mode", "local"}},
                      .collection = "users", .module = "auth", .recordId = "inconnu"});
    service->addAuditLog(AuditEntry{.id = "x1", .module = "catalogue", .actionKey = "article_modifie", .actionLabel = "Article modifié",
                                    .collection = "articles", .recordId = "ART-0042", .userId = "u-boss", .userName = "Claire Chef",
                                    .timestamp = DateTime::now().subtract(std::chrono::hours(26)),
                                    .payload = AuditPayload{Json{{"nom", "Stylo"}, {"prix", 100}}, Json{{"nom", "Stylo bleu"}, {"prix", 120}, {"stock", 4}}},
                                    .machineName = "poste-1"});

    const AdminLoadWorker inlineLoad = [](std::function<void()> work, std::function<void()> done) {
        work();
        done();
    };
    UsersManagementScreen usersScreen(
        {.users = users.get(), .database = service.get(), .refreshCounter = &refresh, .worker = inlineLoad});
    usersScreen.resize(1280, 800);
    usersScreen.show();
    usersScreen.selectUser("u-1");
    QApplication::processEvents();
    usersScreen.grab().save(dir + "/users.png");

    GroupsManagementScreen groups(
        {.users = users.get(), .modules = AppModule::getAvailableModules(std::nullopt), .refreshCounter = &refresh, .worker = inlineLoad});
    groups.resize(1280, 800);
    groups.show();
    groups.selectGroup("g-vente");
    QApplication::processEvents();
    groups.grab().save(dir + "/groups.png");

    audit::AuditLogScreen auditScreen({.database = service.get(), .users = users.get(), .refreshCounter = &refresh,
                                       .worker = [](std::function<void()> work) { work(); }});
    auditScreen.resize(1280, 800);
    auditScreen.show();
    auditScreen.selectEntry("x1");
    QApplication::processEvents();
    auditScreen.grab().save(dir + "/audit.png");

    User paul;
    for (const auto& u : users->users())
        if (u.id == "u-2") paul = u;
    UserFormDialog userForm(paul, users->groups(), AppModule::getAvailableModules(std::nullopt), [](const Json&) {});
    userForm.show();
    QApplication::processEvents();
    userForm.grab().save(dir + "/user_form.png");

    GroupFormDialog groupForm(users->getGroupById("g-vente"), AppModule::getAvailableModules(std::nullopt),
                              [](const std::string&, const std::string&, const PermissionMap&, GroupFormDialog::SaveDone) {});
    groupForm.show();
    QApplication::processEvents();
    groupForm.grab().save(dir + "/group_form.png");
}

}  // namespace
}  // namespace tavrin::users
