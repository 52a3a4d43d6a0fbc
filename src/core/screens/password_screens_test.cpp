/*
 * Drives both password screens the way a user does, by filling named fields and clicking named
 * buttons, then looks at the messages, the callbacks and the stored account. Each click waits for
 * the worker's answer, so the checks after it see the finished result. The delay before closing is
 * tested by moving the fixture's clock forward, without real waiting. Fields keep their text
 * between presses, and several steps count on what an earlier one typed.
 */
#include "core/screens/password_screens.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/widgets/screen_load.h"
#include "features/users/services/users_test_fixture.h"

namespace tavrin {
namespace {

using users::User;
using namespace std::chrono_literals;

// Both password screens over the real user service and database file.
class PasswordScreensTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        // The fixture's own set-up goes first, because addAccount works on what it prepares.
        UsersServiceTest::SetUp();
        awa = addAccount(User{.id = "u_awa", .username = "awa", .email = "awa@exemple.fr",
                              .passwordHash = hashPassword("ancien"), .firstName = "Awa", .mustChangePassword = true});
    }
    template <class W>
    static void type(W& w, const char* name, const QString& text) {
        // Replaces the whole text of the field. The object names must match those given in the
        // screens, as findChild returns null for an unknown name.
        w.template findChild<QLineEdit*>(name)->setText(text);
    }
    template <class W>
    static void press(W& w, const char* name) {
        QTest::mouseClick(w.template findChild<QPushButton*>(name), Qt::LeftButton);
        // The screen's call runs on a worker; its answer lands here.
        ScreenLoad::waitForTests();
    }
    User stored() {
        // Asks the service again at each call, so a check made after a press sees the account as
        // it is then. If the account is missing, a default User comes back.
        for (const auto& u : service->getUsers())
            if (u.id == "u_awa") return u;
        return {};
    }
    User awa;
};

TEST_F(PasswordScreensTest, ChangePasswordValidatesThenStoresAndOpensTheShell) {
    int opened = 0;
    ChangePasswordScreen screen({.users = users.get(), .onChanged = [&] { ++opened; }});
    struct Case {
        QString password, confirmation, first, second;
    };
    // One row for each way to fail: both fields empty, five characters where six are needed, and a
    // confirmation that differs in its last letter.
    const std::vector<Case> cases{
        {"", "", "Le nouveau mot de passe est requis", "La confirmation est requise"},
        {"abcde", "abcde", "Le mot de passe doit contenir au moins 6 caractères", ""},
        {"abcdef", "abcdeg", "", "Les mots de passe ne correspondent pas"},
    };
    for (const auto& c : cases) {
        type(screen, "newPasswordController", c.password);
        type(screen, "confirmPasswordController", c.confirmation);
        press(screen, "changePasswordButton");
        EXPECT_EQ(screen.newPasswordError(), c.first) << c.password.toStdString();
        EXPECT_EQ(screen.confirmationError(), c.second) << c.password.toStdString();
    }
    // The fields still hold "abcdef" and "abcdeg" from the last row, so the mismatch stops the
    // press before the signed-in check.
    press(screen, "changePasswordButton");
    EXPECT_EQ(screen.errorMessage(), "") << "nobody is signed in yet, but the form stops first";

    // Six spaces meet the minimum length and match each other, so this press gets as far as the
    // missing user.
    type(screen, "newPasswordController", "      ");
    type(screen, "confirmPasswordController", "      ");
    press(screen, "changePasswordButton");
    EXPECT_EQ(screen.errorMessage(), "Utilisateur non connecté");
    EXPECT_EQ(opened, 0);

    // Nothing is typed again: the same six spaces now go through, because somebody is signed in.
    signInAs(awa);
    press(screen, "changePasswordButton");
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(verifyPassword("      ", stored().passwordHash)) << "passwords are not trimmed";
    EXPECT_FALSE(stored().mustChangePassword);
}

TEST_F(PasswordScreensTest, ForgotPasswordTwoStepsAndOneClose) {
    int closed = 0;
    ForgotPasswordScreen screen({.users = users.get(), .onDone = [&] { ++closed; }});
    press(screen, "sendCodeButton");
    EXPECT_EQ(screen.errorMessage(), "Veuillez entrer votre email");
    // Blank but not empty, so the form lets it through and the error comes from the service.
    type(screen, "emailController", "   ");
    press(screen, "sendCodeButton");
    EXPECT_EQ(screen.errorMessage(), "Erreur: Aucun utilisateur avec cet email");
    EXPECT_FALSE(screen.codeSent());

    // The spaces around the address are trimmed before the lookup, yet they stay in the field, as
    // the check after the resend button shows.
    type(screen, "emailController", " awa@exemple.fr ");
    press(screen, "sendCodeButton");
    ASSERT_TRUE(screen.codeSent());
    EXPECT_EQ(screen.successMessage(), "Un code de réinitialisation a été généré.");
    EXPECT_FALSE(screen.findChild<QLineEdit*>("emailController")->isEnabled());

    struct Case {
        QString code, password, confirmation, error;
    };
    // The first three rows are stopped by the form; only "faux" reaches the service, which refuses
    // it as a code.
    const std::vector<Case> cases{
        {"", "abcdef", "abcdef", "Veuillez remplir tous les champs"},
        {"x", "abcdef", "abc", "Les mots de passe ne correspondent pas"},
        {"x", "abcde", "abcde", "Le mot de passe doit contenir au moins 6 caractères"},
        {"faux", "abcdef", "abcdef", "Erreur: Token invalide ou expire"},
    };
    for (const auto& c : cases) {
        type(screen, "codeController", c.code);
        type(screen, "newPasswordController", c.password);
        type(screen, "confirmPasswordController", c.confirmation);
        press(screen, "resetPasswordButton");
        EXPECT_EQ(screen.errorMessage(), c.error);
    }

    press(screen, "resendCodeButton");
    EXPECT_FALSE(screen.codeSent());
    EXPECT_TRUE(screen.findChild<QLineEdit*>("emailController")->isEnabled());
    EXPECT_EQ(screen.findChild<QLineEdit*>("emailController")->text(), " awa@exemple.fr ");
    EXPECT_TRUE(screen.findChild<QLineEdit*>("codeController")->text().isEmpty());

    // A real code, as the e-mail would carry it.
    press(screen, "sendCodeButton");
    // The screen wipes the code it receives, so the test asks the service for one directly. This
    // is done after the press, which makes it the most recent code.
    const std::string latest = users->generateResetToken("awa@exemple.fr");
    type(screen, "codeController", QString::fromStdString(latest));
    type(screen, "newPasswordController", "nouveau");
    type(screen, "confirmPasswordController", "nouveau");
    press(screen, "resetPasswordButton");
    EXPECT_EQ(screen.successMessage(), "Mot de passe réinitialisé avec succès!");
    EXPECT_TRUE(verifyPassword("nouveau", stored().passwordHash));
    // 1900 ms is still short of the 2 s delay, and the next 100 ms complete it exactly.
    clock->advance(1900ms);
    EXPECT_EQ(closed, 0);
    clock->advance(100ms);
    EXPECT_EQ(closed, 1) << "back to the login screen 2 s later";
    // More time passes to show that onDone is not called a second time.
    clock->advance(5s);
    EXPECT_EQ(closed, 1);
}

TEST_F(PasswordScreensTest, ForgotPasswordGoneBeforeItsTimerClosesNothing) {
    int closed = 0;
    // Held by a unique_ptr so that the test can destroy the screen while the closing timer is
    // still pending.
    auto screen = std::make_unique<ForgotPasswordScreen>(ForgotPasswordScreen::Options{.users = users.get(), .onDone = [&] { ++closed; }});
    type(*screen, "emailController", "awa@exemple.fr");
    press(*screen, "sendCodeButton");
    type(*screen, "codeController", QString::fromStdString(users->generateResetToken("awa@exemple.fr")));
    type(*screen, "newPasswordController", "nouveau");
    type(*screen, "confirmPasswordController", "nouveau");
    press(*screen, "resetPasswordButton");
    ASSERT_EQ(screen->successMessage(), "Mot de passe réinitialisé avec succès!");
    screen.reset();  // the user went back within the 2 s
    // One second past the delay; the timer would have called onDone by now if it had outlived the
    // screen.
    clock->advance(3s);
    EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace tavrin
