#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback_acceptor.h"

namespace tavrin::testing {

// A proxy on 127.0.0.1 in front of a LAN server on loopback, one request per
// connection (the client's requests close theirs): each request goes on to
// the server, which applies it; the answer comes back unless the schedule
// says to lose it, in which case the client's connection is closed without
// a word, as a dropped Wi-Fi answer would leave it.
class LanLossyProxy {
public:
    explicit LanLossyProxy(int upstreamPort);
    ~LanLossyProxy();
    LanLossyProxy(const LanLossyProxy&) = delete;
    LanLossyProxy& operator=(const LanLossyProxy&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.port()); }

    // Requests are counted from 1 from here on; the answers of those whose
    // number is in lost are thrown away. Only requests whose first line
    // contains filter count (empty: all).
    void loseAnswers(std::set<int> lost, std::string filter = {});
    // Every answer from here on waits this long before it goes back (a slow
    // server); zero: at once.
    void delayAnswers(std::chrono::milliseconds delay);
    // How many requests counted since the last loseAnswers, and how many answers were lost.
    int counted() const;
    int lostSoFar() const;
    // The first lines of the requests counted, in order.
    std::vector<std::string> requestLines() const;

private:
    void serve(int client);

    int upstreamPort_;
    mutable std::mutex mutex_;
    std::set<int> lost_;
    std::string filter_;
    int counted_ = 0;
    int lostSoFar_ = 0;
    std::atomic<std::int64_t> delayMs_{0};
    std::vector<std::string> lines_;
    // Last: it stops (and its serves end) before the state above goes.
    LoopbackAcceptor acceptor_;
};

}  // namespace tavrin::testing
