/*
 * Drives a window close as a chain of callbacks: the close request opens a question, the answer
 * may start a bounded synchronisation, and the paths that go through with the close meet in
 * finish, which releases the session lock on a worker and then destroys the window. closing_ and
 * confirm_ keep a second request from starting a parallel close. Callbacks that come back to the
 * controller carry a weak reference to alive_, so one that arrives after the controller has gone
 * does nothing.
 */
#include "core/screens/window_close_controller.h"

#include <thread>

#include "core/audit/audit_service.h"
#include "core/screens/close_dialogs.h"
#include "core/widgets/screen_work.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/plugins/window_manager.h"

namespace tavrin {

WindowCloseController::WindowCloseController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

WindowCloseController::~WindowCloseController() {
    *alive_ = false;
    // deleteLater leaves the deletion to the event loop, so a dialog still running its own code is
    // not freed under itself. The QPointers read null when a dialog has already gone.
    if (confirm_) confirm_->deleteLater();
    if (progress_) progress_->deleteLater();
}

users::UserService& WindowCloseController::userService() const {
    return options_.users ? *options_.users : users::UserService::instance();
}
users::UserSessionLockService& WindowCloseController::lock() const {
    return options_.lock ? *options_.lock : users::UserSessionLockService::instance();
}
AuditService& WindowCloseController::audit() const {
    return options_.audit ? *options_.audit : AuditService::instance();
}

void WindowCloseController::install() {
    options_.window->setCloseRequestHandler([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) onWindowClose();
    });
    options_.window->setPreventClose(true);
}

void WindowCloseController::onWindowClose() {
    // One close at a time: a second click while a dialog is up does nothing.
    if (closing_ || confirm_) return;
    QWidget* root = options_.root ? options_.root() : nullptr;
    if (!root) {
        auditAppClose("fermeture_forcee");
        finish();
        return;
    }
    confirm_ = new CloseConfirmDialog(root->window());
    confirm_->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is read from the dialog before confirm_ is cleared. Clearing it lets the next
    // close request ask again after a cancel; WA_DeleteOnClose frees the dialog itself.
    connect(confirm_, &QDialog::finished, this, [this, dialog = confirm_.data()](int) {
        const CloseAction action = dialog->action();
        confirm_ = nullptr;
        onAnswer(static_cast<int>(action));
    });
    confirm_->open();
}

void WindowCloseController::onAnswer(int answer) {
    const auto action = static_cast<CloseAction>(answer);
    if (action == CloseAction::cancel) return;
    // From here the close is not taken back: closing_ is never set to false again, so later
    // requests are ignored. A cancel has returned above and leaves it false.
    closing_ = true;
    if (action == CloseAction::closeNow) {
        auditAppClose("fermeture_sans_sync");
        finish();
        return;
    }
    auditAppClose("fermeture_avec_sync");
    if (QWidget* root = options_.root ? options_.root() : nullptr) {
        progress_ = new SyncProgressDialog(root->window());
        progress_->open();
    }
    // Without a cloud sync this counts as a sync that ended in time: afterSync closes the progress
    // dialog just opened and finishes.
    if (!options_.sync.syncNow) {
        afterSync(false);
        return;
    }
    // The synchronisation gets a bounded wait: past it, what is left goes
    // at the next start rather than holding the window open.
    auto pending = std::make_shared<bool>(true);
    syncPending_ = pending;
    // The timer and the done callback share pending: the first to find it true sets it false and
    // goes on. A sync that ends after 10 s leaves the 30 s limit nothing to do, and an end after
    // the limit is ignored.
    limit_ = Clock::instance().startTimer(std::chrono::duration_cast<Duration>(kSyncLimit), false,
                                          [this, pending, alive = std::weak_ptr<bool>(alive_)] {
                                              if (!alive.lock() || !*pending) return;
                                              *pending = false;
                                              afterSync(true);
                                          });
    try {
        options_.sync.syncNow([this, pending, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !*pending) return;
            *pending = false;
            afterSync(false);
        });
    } catch (const std::exception& e) {
        log::warning(std::string("synchronisation avant fermeture: ") + e.what());
        // syncNow may have called done before it threw. pending is then already false, and the
        // close must not be finished twice.
        if (*pending) {
            *pending = false;
            afterSync(false);
        }
    }
}

void WindowCloseController::afterSync(bool interrupted) {
    limit_.reset();
    if (!interrupted) {
        if (progress_) progress_->close();
        finish();
        return;
    }
    if (progress_) progress_->showInterrupted();
    // The notice stays up for 2 s, so a hanging sync closes the window about 32 s after the
    // answer. Only this path stops the sync service, and a stop that throws does not hold the
    // closing back.
    notice_ = Clock::instance().startTimer(std::chrono::duration_cast<Duration>(kInterruptedNotice), false,
                                           [this, alive = std::weak_ptr<bool>(alive_)] {
                                               if (!alive.lock()) return;
                                               if (options_.sync.stop) {
                                                   try {
                                                       options_.sync.stop();
                                                   } catch (const std::exception&) {
                                                   }
                                               }
                                               if (progress_) progress_->close();
                                               finish();
                                           });
}

void WindowCloseController::auditAppClose(const std::string& reason) {
    try {
        const auto& user = userService().currentUser();
        if (!user) return;
        audit().log("logout", Json{{"utilisateur", user->username}, {"nomComplet", user->fullName()}, {"raison", reason}},
                    user->id);
    } catch (const std::exception&) {
        // A failing journal never blocks the closing.
    }
}

void WindowCloseController::finish() {
    // Needed for the close without a root view, which does not pass through onAnswer.
    closing_ = true;
    const auto& user = userService().currentUser();
    if (!user) {
        destroyWindow();
        return;
    }
    // The session lock goes with the user, else the account stays taken on
    // this device until its lease runs out. unlock keeps to its own limits.
    const std::string userId = user->id;
    // work holds the lock service and a copy of the id, not the controller, so it can run to its
    // end after the controller is destroyed. Only done comes back here.
    auto work = [sessionLock = &lock(), userId] {
        try {
            sessionLock->unlock(userId);
        } catch (const std::exception&) {
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) destroyWindow();
    };
    if (options_.worker) {
        options_.worker(std::move(work), std::move(done));
        return;
    }
    runOnScreenWorkers(std::move(work), std::move(done));
}

void WindowCloseController::destroyWindow() {
    try {
        options_.window->destroy();
    } catch (const std::exception&) {
    }
}

}  // namespace tavrin
