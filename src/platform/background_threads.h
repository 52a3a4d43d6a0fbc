#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tavrin {

// Threads started for work nobody waits for (notices to a gateway), each
// joined once it has finished: the next start reaps the finished ones, so
// that a long day does not pile up ended threads, and waitAll() joins the
// rest (owners call it before what the work uses goes away).
class BackgroundThreads {
public:
    BackgroundThreads() = default;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    ~BackgroundThreads() { waitAll(); }

    void start(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        reapFinishedLocked();
        auto done = std::make_shared<std::atomic<bool>>(false);
        running_.push_back(Entry{std::thread([work = std::move(work), done] {
                                     work();
                                     done->store(true);
                                 }),
                                 done});
    }

    void waitAll() {
        std::list<Entry> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(running_);
        }
        for (auto& e : all) e.thread.join();
    }

    // Threads not yet joined (finished or not).
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return running_.size();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinishedLocked() {
        for (auto it = running_.begin(); it != running_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = running_.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable std::mutex mutex_;
    std::list<Entry> running_;
};

}  // namespace tavrin
