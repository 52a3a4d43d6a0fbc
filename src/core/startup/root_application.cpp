/*
 * Moves the root window from page to page by replacing, pushing or popping on one PageStack.
 * createLogin wires the login screen's callbacks to these moves, while showLogin and
 * openMainLayout end in a replace. The callbacks given to the login screen, the user service and
 * the worker hold a weak_ptr to alive_ and test it before touching the window, because they may be
 * called after it is gone. fade_ holds the timer of the login's fade-in, which the next change of
 * page usually stops.
 */
#include "core/startup/root_application.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_session_causes.h"
#include "core/screens/initialization_page.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/users/services/user_service.h"
#include "platform/clock.h"

namespace tavrin {

TavrinErpApp::TavrinErpApp(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("rootView"));
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    // stack_ is set only after this page is built. The lambdas read it when they run, so handOver
    // must not be called from inside the page's constructor.
    auto* page = new InitializationPage({.startup = options_.startup,
                                         .restart = options_.restart,
                                         .createLogin = [this] { return createLogin(); },
                                         .handOver =
                                             [this](QWidget* login) {
                                                 stack_->replace(login);
                                                 login->show();
                                                 fadeIn(login);
                                             }});
    stack_ = new PageStack(page, {}, this);
    stack_->setObjectName(QStringLiteral("rootNavigator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    std::weak_ptr<bool> alive = alive_;
    userService().setForcedLogoutHandler([this, alive] {
        if (!alive.expired()) onForcedLogout();
    });
}

TavrinErpApp::~TavrinErpApp() {
    *alive_ = false;
    // The user service can outlive the window, so its handler is emptied here. A service passed in
    // the options must itself still exist at this point.
    userService().setForcedLogoutHandler({});
}

users::UserService& TavrinErpApp::userService() const {
    return options_.users ? *options_.users : users::UserService::instance();
}

QString TavrinErpApp::serverStartErrorText(const StartupOutcome& outcome, bool serverRunning, int port,
                                          bool clientMachine) {
    // The cases are ranked: a required join hides a refused account, and both hide the local
    // server's own failure. The first two ignore serverRunning and clientMachine, so they are told
    // even while a server runs.
    if (outcome.clientMustJoin) return QString::fromStdString(*outcome.clientMustJoin);
    if (outcome.clientAccountRefused)
        return QString::fromStdString(std::string(DadudService::kConnectFailed) + " : " + *outcome.clientAccountRefused) +
               QStringLiteral(".\nReconnectez ce poste dans les Parametres de synchronisation avec le nom "
                              "d'utilisateur et le mot de passe d'un administrateur.");
    // A machine that joined another server no longer serves: its own
    // server's failure to start is no news to its users.
    if (!outcome.serverStartFailure || serverRunning || clientMachine) return {};
    return parametres::CouchdbSection::serverStartFailureMessage(outcome.serverStartFailure, port);
}

QString TavrinErpApp::movedServerQuestion(const LanMovedServer& move) {
    // The three-argument arg() fills the places in one pass, so a "%2" inside a machine id or an
    // address is not taken for a place marker.
    return QStringLiteral("Le serveur de ce poste (machine %1, appaire a l'adresse %2) s'annonce maintenant a "
                          "l'adresse %3. Les identifiants enregistres ne lui seront envoyes qu'avec votre accord : "
                          "verifiez qu'il s'agit bien du serveur du site.")
        .arg(QString::fromStdString(move.machineId), QString::fromStdString(move.pairedUrl),
             QString::fromStdString(move.newUrl));
}

QWidget* TavrinErpApp::currentPage() const { return stack_->top(); }

QWidget* TavrinErpApp::createLogin(const QString& signedOutReason) {
    // The factory runs again for every login screen. The callbacks set below overwrite its own,
    // except that openForgotPassword is kept when given and openSyncSettings is replaced only if
    // there is a settings factory.
    LoginScreen::Options o = options_.loginOptions ? options_.loginOptions() : LoginScreen::Options{};
    o.signedOutReason = signedOutReason;
    std::weak_ptr<bool> alive = alive_;
    o.openApp = [this, alive](const users::User&) {
        if (!alive.expired()) openMainLayout();
    };
    o.locationSteps = options_.locationSteps;
    o.openLocationChoice = [this, alive](LoginScreen::LocationChoiceScreen choice) {
        if (alive.expired()) return;
        // A quick sign-in can come within the 300 ms fade, so the timer is dropped before the
        // login page it animates goes.
        fade_.reset();
        stack_->replace(choice([this, alive] {
            if (!alive.expired()) openMainLayout();
        }));
    };
    // worker is copied here because o is moved into the LoginScreen below. user is copied again
    // for onChanged, which runs long after this reference has ended.
    o.openChangePassword = [this, alive, worker = o.worker](const users::User& user) {
        if (alive.expired()) return;
        auto* screen = new ChangePasswordScreen({.users = options_.users,
                                                 .identity = options_.identity,
                                                 .onChanged =
                                                     [this, alive, user, worker] {
                                                         if (!alive.expired()) chooseLocationThenOpen(user, worker);
                                                     }});
        screen->setObjectName(QStringLiteral("changePasswordScreen"));
        // This screen takes the login's place, so there is no login beneath it to go back to. The
        // forgotten-password and settings screens are pushed instead, and their pop uncovers the
        // same login screen.
        stack_->replace(screen);
    };
    if (!o.openForgotPassword) {
        o.openForgotPassword = [this, alive] {
            if (alive.expired()) return;
            auto* screen = new ForgotPasswordScreen({.users = options_.users,
                                                     .identity = options_.identity,
                                                     .onDone =
                                                         [this, alive] {
                                                             if (!alive.expired()) stack_->pop();
                                                         }});
            screen->setObjectName(QStringLiteral("forgotPasswordScreen"));
            stack_->push(screen);
        };
    }
    if (options_.syncSettings) {
        o.openSyncSettings = [this, alive] {
            if (alive.expired()) return;
            QWidget* settings = options_.syncSettings([this, alive] {
                if (!alive.expired()) stack_->pop();
            });
            // The factory may return null, in which case the login simply stays on top.
            if (settings) stack_->push(settings);
        };
    }
    // The screen is built without a parent. The caller must put it on the stack, as showLogin and
    // the initialisation page's handOver do.
    auto* login = new LoginScreen(std::move(o));
    login->setObjectName(QStringLiteral("loginScreen"));
    return login;
}

// This changes pages and makes no sign-out call itself: a session still open in the user service
// is not closed here.
void TavrinErpApp::showLogin(const QString& signedOutReason) {
    fade_.reset();
    // Every page and dialog above the first goes, then the first itself.
    while (stack_->canGoBack()) stack_->pop();
    stack_->replace(createLogin(signedOutReason));
}

void TavrinErpApp::openMainLayout() {
    fade_.reset();
    std::weak_ptr<bool> alive = alive_;
    QWidget* layout = options_.mainLayout ? options_.mainLayout(nullptr,
                                                                 [this, alive] {
                                                                     if (!alive.expired()) showLogin();
                                                                 })
                                          : new QWidget;
    // A name set by the factory is kept; the default serves an unnamed layout and the empty widget
    // used when there is no factory.
    if (layout->objectName().isEmpty()) layout->setObjectName(QStringLiteral("mainLayout"));
    // This swaps the top page alone. Coming from a login at depth 1, the depth stays 1.
    stack_->replace(layout);
}

void TavrinErpApp::chooseLocationThenOpen(const users::User& user, const LoginScreen::WorkerRunner& worker) {
    if (!options_.locationSteps) return openMainLayout();
    auto choice = std::make_shared<LoginScreen::LocationChoiceScreen>();
    auto failure = std::make_shared<std::string>();
    // This part may run on another thread, so it captures copies and two shared slots but not the
    // window. An exception is turned into text here, since it could not reach done by itself.
    auto work = [steps = options_.locationSteps, user, choice, failure] {
        try {
            *choice = steps(user);
        } catch (const std::exception& e) {
            *failure = e.what();
            // An empty failure means success to done, so an exception without a text needs a
            // substitute or it would pass unnoticed.
            if (failure->empty()) *failure = "erreur inconnue";
        }
    };
    std::weak_ptr<bool> alive = alive_;
    auto done = [this, alive, choice, failure] {
        if (alive.expired()) return;
        if (!failure->empty()) {
            // The new password is stored: the user signs in again with it.
            showLogin();
            showMessage(this, QString::fromUtf8(LoginScreen::kFailurePrefix) + QString::fromStdString(*failure),
                        MessageKind::failure);
            return;
        }
        // An empty function means there is nothing to choose. Otherwise it builds the choice
        // screen from the action to run once the choice is made.
        if (!*choice) return openMainLayout();
        stack_->replace((*choice)([this, alive] {
            if (!alive.expired()) openMainLayout();
        }));
    };
    LoginScreen::runOnWorker(worker, std::move(work), std::move(done));
}

void TavrinErpApp::onForcedLogout() {
    // The cause's own text, whichever road told it (the server's answer or
    // the lease's ticks).
    const std::string reason = userService().forcedLogoutReason();
    // The generic text stands in for an empty reason, as the login screen would otherwise open
    // without an explanation.
    showLogin(QString::fromStdString(reason.empty() ? std::string(kLanSessionEndedGeneric) : reason));
}

void TavrinErpApp::fadeIn(QWidget* page) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    const std::int64_t start = Clock::instance().nowMicrosecondsUtc();
    QPointer<QWidget> target(page);
    QPointer<QGraphicsOpacityEffect> fading(effect);
    // Opacity follows elapsed time, not the number of ticks, so late ticks do not lengthen the
    // fade. With ticks exactly 16 ms apart, the 18th at 288 ms sets 0.96 and the 19th at 304 ms
    // ends it. The QPointers turn null when the page or its effect is deleted, which stops the
    // timer.
    fade_ = Clock::instance().startTimer(std::chrono::milliseconds(16), true, [this, target, fading, start] {
        if (!target || !fading) return fade_.reset();
        const double total = static_cast<double>(std::chrono::microseconds(kFadeIn).count());
        const double t = static_cast<double>(Clock::instance().nowMicrosecondsUtc() - start) / total;
        if (t < 1.0) return fading->setOpacity(t);
        // Removing the effect also deletes it, and the page is painted directly again.
        target->setGraphicsEffect(nullptr);
        // The reset comes last because it drops the subscription whose callback is running.
        fade_.reset();
    });
}

}  // namespace tavrin
