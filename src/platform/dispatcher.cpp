#include "platform/dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace tavrin {

namespace {

class ImmediateDispatcher : public Dispatcher {
public:
    void post(std::function<void()> task) override {
        if (task) task();
    }
};

std::mutex& dispatcherMainMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Dispatcher>& dispatcherMainSlot() {
    static std::shared_ptr<Dispatcher> slot;
    return slot;
}

}  // namespace

Dispatcher& Dispatcher::main() {
    std::lock_guard lock(dispatcherMainMutex());
    auto& slot = dispatcherMainSlot();
    if (!slot) slot = immediate();
    // The slot keeps the dispatcher alive; callers use it at once, and a
    // replacement by setMain happens only at start-up or between tests.
    return *slot;
}

void Dispatcher::setMain(std::shared_ptr<Dispatcher> dispatcher) {
    std::lock_guard lock(dispatcherMainMutex());
    dispatcherMainSlot() = std::move(dispatcher);
}

std::shared_ptr<Dispatcher> Dispatcher::immediate() {
    static const auto instance = std::make_shared<ImmediateDispatcher>();
    return instance;
}

void ManualDispatcher::post(std::function<void()> task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
}

int ManualDispatcher::drain() {
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run outside the lock: a task may post further tasks.
        task();
        ++ran;
    }
}

std::size_t ManualDispatcher::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void QtMainDispatcher::post(std::function<void()> task) {
    if (!task) return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no loop to post to; the process is
    // starting up or shutting down, and running the task here is the only way
    // it is not silently lost.
    if (!app) {
        task();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace tavrin
