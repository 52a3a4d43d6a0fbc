#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "core/screens/login_screen.h"
#include "core/screens/password_screens.h"
#include "core/startup/startup_sequence.h"
#include "platform/subscription.h"

namespace tavrin {

class PageStack;

namespace users {
class UserService;
}

// The application's root view: one page stack (the root navigator) that
// opens on the initialisation page, then holds the login screen, the
// password screens and the main layout. It also reacts to a session taken
// over on another device by going back to the login screen with a notice.
class TavrinErpApp : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFadeIn{300};

    // Builds the main layout shown after sign-in; backToLogin puts the root
    // back on the login screen (the shell's logout calls it).
    using MainLayoutFactory = std::function<QWidget*(QWidget* parent, std::function<void()> backToLogin)>;

    struct Options {
        // The pending start-up result and the restart operation.
        StartupHandle startup;
        std::function<StartupHandle()> restart{};
        // The login screen's services and texts; the root sets the screens it opens.
        std::function<LoginScreen::Options()> loginOptions{};
        MainLayoutFactory mainLayout{};
        // The working-location steps run after sign-in and after a forced
        // password change, before the main layout opens; null: none.
        LoginScreen::LocationSteps locationSteps{};
        // The settings screen at its synchronisation section, given its back action; null: none.
        std::function<QWidget*(std::function<void()> back)> syncSettings{};
        // The company's logo and name for the password screens; null: none.
        std::function<PasswordScreenBase::Identity()> identity{};
        users::UserService* users = nullptr;  // null: the process-wide one
    };

    explicit TavrinErpApp(Options options, QWidget* parent = nullptr);
    ~TavrinErpApp() override;

    // What the login screen's error box says after the start-up: why the
    // LAN server did not start, while it still does not run and the machine
    // has not become a client of another server (the LAN settings offer the
    // restart); empty otherwise.
    static QString serverStartErrorText(const StartupOutcome& outcome, bool serverRunning, int port,
                                        bool clientMachine = false);
    // What the sign-in page asks when the paired server announces itself at
    // another address.
    static QString movedServerQuestion(const LanMovedServer& move);

    PageStack* stack() const { return stack_; }
    QWidget* currentPage() const;
    // Resets the stack to a fresh login screen; signedOutReason: why the
    // user was signed out, which it says until someone signs in.
    void showLogin(const QString& signedOutReason = {});
    // Replaces the current page with the main layout.
    void openMainLayout();
    // The forced-logout reaction: the login screen, saying why.
    void onForcedLogout();

private:
    QWidget* createLogin(const QString& signedOutReason = {});
    void fadeIn(QWidget* page);
    // The location steps for a user who just changed the password, then the
    // main layout or the choice screen.
    void chooseLocationThenOpen(const users::User& user, const LoginScreen::WorkerRunner& worker);
    users::UserService& userService() const;

    Options options_;
    PageStack* stack_;
    Subscription fade_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
