#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrin {

// The cloud sync's one thread: it owns the connection and runs the steps that
// talk to the server, one after the other, so that a pull, a push and a clock
// measurement never overlap. In tests the steps run on the caller's thread.
class CloudSyncWorker {
public:
    explicit CloudSyncWorker(bool runInline);
    // Runs what is queued, then joins the thread.
    ~CloudSyncWorker();
    // The same, at a moment of the owner's choosing; a task posted after the
    // thread ended runs on the caller's thread, so that no wait is left
    // without an answer.
    void finish();
    void post(std::function<void()> task);

private:
    void run();

    bool inline_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    bool ended_ = false;  // the thread takes no more tasks
    std::thread thread_;
};

}  // namespace tavrin
