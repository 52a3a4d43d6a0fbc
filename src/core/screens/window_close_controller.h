#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/screens/close_dialogs.h"
#include "platform/subscription.h"

class QWidget;

namespace tavrin {

class AuditService;
class WindowManager;

namespace users {
class UserService;
class UserSessionLockService;
}  // namespace users

// What happens when the user clicks the main window's close button: ask
// whether to synchronise first, record the user's leaving in the audit
// journal, release the user's session lock, then destroy the window.
class WindowCloseController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kSyncLimit{30};
    static constexpr std::chrono::seconds kInterruptedNotice{2};

    // The cloud synchronisation as the close path uses it. syncNow starts a
    // synchronisation away from the main thread and calls done on the main
    // thread when it has ended, whatever the outcome; stop stops the sync
    // service. Either may be empty (no cloud sync on this machine).
    struct CloudSync {
        std::function<void(std::function<void()> done)> syncNow;
        std::function<void()> stop;
    };
    // Runs blocking work away from the main thread and calls done on the
    // main thread afterwards.
    using WorkerRunner = std::function<void(std::function<void()> work, std::function<void()> done)>;

    struct Options {
        WindowManager* window = nullptr;  // required
        // The root view the dialogs show over; none yet: close without asking.
        std::function<QWidget*()> root{};
        CloudSync sync{};
        users::UserService* users = nullptr;             // null: the process-wide one
        users::UserSessionLockService* lock = nullptr;   // null: the process-wide one
        AuditService* audit = nullptr;                   // null: the process-wide one
        WorkerRunner worker{};                           // null: the screens' worker pool
    };

    explicit WindowCloseController(Options options, QObject* parent = nullptr);
    ~WindowCloseController() override;

    // Installs onWindowClose as the window's close handler and turns the
    // interception on.
    void install();
    void onWindowClose();

    // The dialogs while they are up (tests drive them).
    CloseConfirmDialog* confirmDialog() const { return confirm_; }
    SyncProgressDialog* progressDialog() const { return progress_; }

private:
    void onAnswer(int action);
    void auditAppClose(const std::string& reason);
    void afterSync(bool interrupted);
    void finish();
    void destroyWindow();

    users::UserService& userService() const;
    users::UserSessionLockService& lock() const;
    AuditService& audit() const;

    Options options_;
    QPointer<CloseConfirmDialog> confirm_;
    QPointer<SyncProgressDialog> progress_;
    Subscription limit_;
    Subscription notice_;
    // Ends a close in progress once: the sync's end or its time limit, whichever first.
    std::shared_ptr<bool> syncPending_;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
