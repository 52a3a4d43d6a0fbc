#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin {

// The latest load of one screen: the work runs on the screens' worker pool
// and returns what to apply, which runs on the main thread only when no
// later load started meanwhile and the screen still exists. A failure hands
// its message to onError under the same rule.
class ScreenLoad {
public:
    explicit ScreenLoad(QObject* owner) : owner_(owner) {}
    void start(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError = {});
    std::uint64_t generation() const { return generation_->load(); }

    // Tests: waits for every worker of the screens and delivers their results.
    static void waitForTests();

private:
    QObject* owner_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// A screen's action whose call (a LAN round trip on a client machine) runs
// on a worker: while it runs the screen says so, its controls are greyed and
// a second press does nothing; the result comes back on the main thread and
// is dropped when the screen is gone. The work must own what it uses (the
// services, copies of the screen's data), never the screen itself.
class BusyPress : public QObject {
    Q_OBJECT
public:
    // The press belongs to owner (found by tests as its child "busyPress").
    explicit BusyPress(QWidget* owner);
    // The owner's press, made on first use.
    static BusyPress* of(QWidget* owner);
    bool busy() const { return busy_; }
    // Starts the work unless a press runs (then returns false). busyText, when
    // given, is shown in the screen's message bar; controls are disabled
    // until the result is applied.
    bool run(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError,
             const QString& busyText = {}, std::vector<QWidget*> controls = {});

private:
    void finish();
    QPointer<QWidget> owner_;
    ScreenLoad load_;
    bool busy_ = false;
    std::vector<QPointer<QWidget>> greyed_;
};

}  // namespace tavrin
