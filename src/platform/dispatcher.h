#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrin {

// Hands work to a thread's loop. Workers and the database hand their results
// back to the main thread through one of these; the Qt implementation posts
// to the application's loop, tests use ManualDispatcher and drain it.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual void post(std::function<void()> task) = 0;

    // The main thread's dispatcher: the one set by setMain, else an immediate one.
    static Dispatcher& main();
    static void setMain(std::shared_ptr<Dispatcher> dispatcher);
    // Runs a task at once on the posting thread.
    static std::shared_ptr<Dispatcher> immediate();
};

class ManualDispatcher : public Dispatcher {
public:
    void post(std::function<void()> task) override;
    // Runs queued tasks, those they post included, until none is left; returns how many ran.
    int drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Posts to the Qt application loop (the thread of QCoreApplication::instance()).
class QtMainDispatcher : public Dispatcher {
public:
    void post(std::function<void()> task) override;
};

}  // namespace tavrin
