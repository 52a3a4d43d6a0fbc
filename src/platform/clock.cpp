#include "platform/clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tavrin {

namespace {

std::mutex& clockInstanceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Clock>& clockInstanceSlot() {
    static std::shared_ptr<Clock> slot;
    return slot;
}

// A timer's shared state: the Qt timer is only touched on the main thread,
// the cancelled flag may be set from any thread.
struct SystemTimerState {
    std::atomic<bool> cancelled{false};
    QTimer* timer = nullptr;
    std::function<void()> fn;
};

bool clockOnMainThread(QCoreApplication* app) { return QThread::currentThread() == app->thread(); }

void clockRunOnMain(QCoreApplication* app, std::function<void()> work) {
    if (clockOnMainThread(app))
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

Clock& Clock::instance() {
    std::lock_guard lock(clockInstanceMutex());
    auto& slot = clockInstanceSlot();
    // The system clock is one object for the whole process, never freed: a
    // thread still reading the clock it was handed while another swaps in a
    // test's clock must not meet a freed one.
    static SystemClock systeme;
    if (!slot) slot = std::shared_ptr<Clock>(&systeme, [](Clock*) {});
    return *slot;
}

void Clock::setInstance(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockInstanceMutex());
    clockInstanceSlot() = std::move(clock);
}

std::int64_t SystemClock::nowMicrosecondsUtc() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Subscription SystemClock::startTimer(Duration delay, bool repeating, std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw std::logic_error("SystemClock::startTimer needs a running QCoreApplication");

    // Round up so that a timer never fires before its delay.
    const auto us = std::max<std::int64_t>(0, delay.count());
    const int ms = static_cast<int>(std::min<std::int64_t>((us + 999) / 1000, std::numeric_limits<int>::max()));

    auto state = std::make_shared<SystemTimerState>();
    state->fn = std::move(fn);

    // The timer must live on the main thread whatever thread asks for it, so
    // that its callback runs there.
    clockRunOnMain(app, [state, ms, repeating] {
        if (state->cancelled) return;
        auto* timer = new QTimer();
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!repeating);
        timer->setInterval(ms);
        state->timer = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [state, repeating] {
            if (state->cancelled) return;
            // Copy: the callback may end its own subscription.
            auto callback = state->fn;
            if (!repeating) {
                state->cancelled = true;
                if (state->timer) state->timer->deleteLater();
                state->timer = nullptr;
            }
            if (callback) callback();
        });
        timer->start();
    });

    // A subscription may end after the application did (a process-wide
    // service's destructor at exit): no main thread is left to stop the
    // timer on, and no event loop is left that could fire it.
    return Subscription([state, app = QPointer<QCoreApplication>(app)] {
        if (state->cancelled.exchange(true)) return;
        if (!app) return;
        clockRunOnMain(app.data(), [state] {
            // deleteLater: the cancel may come from inside the timer's own callback.
            if (state->timer) {
                state->timer->stop();
                state->timer->deleteLater();
                state->timer = nullptr;
            }
            state->fn = nullptr;
        });
    });
}

ManualClock::ManualClock(DateTime start) : now_(start.microsecondsSinceEpoch()) {}

std::int64_t ManualClock::nowMicrosecondsUtc() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Subscription ManualClock::startTimer(Duration delay, bool repeating, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    const Duration d = delay.count() < 0 ? Duration(0) : delay;
    entries_[id] = TimerEntry{d, repeating, std::move(fn)};
    due_.emplace(now_ + d.count(), id);
    return Subscription([weak = std::weak_ptr<Timers>(timers_), id] {
        const auto timers = weak.lock();
        if (!timers) return;
        std::lock_guard lock(timers->mutex);
        timers->entries.erase(id);
        for (auto it = timers->due.begin(); it != timers->due.end(); ++it) {
            if (it->second == id) {
                timers->due.erase(it);
                break;
            }
        }
    });
}

void ManualClock::set(DateTime t) {
    std::lock_guard lock(mutex_);
    now_ = t.microsecondsSinceEpoch();
}

void ManualClock::advance(Duration d) {
    std::int64_t target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max<std::int64_t>(0, d.count());
    }
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            auto it = due_.begin();
            if (it == due_.end() || it->first > target) break;
            const std::int64_t at = it->first;
            const std::uint64_t id = it->second;
            due_.erase(it);
            auto entry = entries_.find(id);
            if (entry == entries_.end()) continue;
            if (at > now_) now_ = at;
            fn = entry->second.fn;
            if (entry->second.repeating) {
                // A zero period would fire forever within one advance.
                const std::int64_t period = std::max<std::int64_t>(1, entry->second.interval.count());
                due_.emplace(at + period, id);
            } else {
                entries_.erase(entry);
            }
        }
        // Outside the lock: callbacks start and stop timers and read the clock,
        // possibly from other threads they wait on.
        if (fn) fn();
    }
    std::lock_guard lock(mutex_);
    if (target > now_) now_ = target;
}

}  // namespace tavrin
