#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_acceptor.h"

namespace tavrin::testing {

// A proxy on 127.0.0.1 in front of the MongoDB-wire test server, as a slow
// link would be: what the client sends goes on at once; every reply of the
// server (one wire message, read whole by its length prefix) is held for the
// delay before it reaches the client. The delay can change at any time.
class MongoDelayProxy {
public:
    explicit MongoDelayProxy(int upstreamPort);
    ~MongoDelayProxy();
    MongoDelayProxy(const MongoDelayProxy&) = delete;
    MongoDelayProxy& operator=(const MongoDelayProxy&) = delete;

    int port() const { return acceptor_.port(); }
    void setReplyDelay(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }
    // Replies held so far.
    int delayedReplies() const { return delayed_.load(); }
    // While holding, every reply waits at a gate until the test lets it through
    // (or stops holding): a caller can then check what goes on while the link
    // is waiting, without guessing how long anything takes.
    void holdReplies(bool on);
    void letThrough(int replies);
    int repliesWaiting() const { return waiting_.load(); }
    int repliesLetThrough() const { return released_.load(); }

private:
    void serve(int client);

    int upstreamPort_;
    std::atomic<long long> delayMs_{0};
    std::atomic<int> delayed_{0};
    std::mutex gateMutex_;
    std::condition_variable gateOpened_;
    bool holding_ = false;
    int passes_ = 0;
    std::atomic<int> waiting_{0};
    std::atomic<int> released_{0};
    std::mutex mutex_;
    std::vector<int> sockets_;
    // Last: it stops (and its serves end) before the state above goes.
    LoopbackAcceptor acceptor_;
};

}  // namespace tavrin::testing
