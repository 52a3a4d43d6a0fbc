/*
 * Runs a real HTTP server on its own thread, so that client code can be tested over a socket. The
 * test sets answers and reads back what arrived, while server threads match each request to an
 * answer; one mutex guards the answers, the record and the in-flight counts. An operation with no
 * matching answer gets status 200 and an empty JSON object.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::testing {

// The payment service's stand-in on loopback: records every request under
// "/tavrin_tpe" and answers with what the test set for its operation.
class TpeApiStandIn {
public:
    struct Request {
        std::string method;
        std::string path;  // as sent, percent-encoding kept
        std::string body;
        httplib::Headers headers;
    };
    struct Answer {
        int status = 200;
        std::string body = "{}";
        std::string contentType = "application/json";
        std::chrono::milliseconds delay{0};
    };

    TpeApiStandIn() {
        server_.Post(R"(/tavrin_tpe/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        });
        server_.Get(R"(/tavrin_tpe/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        });
        // The system picks a free port; binding before the thread starts makes it known to url()
        // as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~TpeApiStandIn() {
        // Stopping makes the listening call return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The answer for every path that starts with the prefix (after "/tavrin_tpe").
    void answer(const std::string& operationPrefix, Answer a) {
        std::lock_guard lock(mutex_);
        answers_.emplace_back(operationPrefix, std::move(a));
    }
    void answerJson(const std::string& operationPrefix, const std::string& body) {
        answer(operationPrefix, Answer{.body = body});
    }
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        // A copy made under the lock, so the test can walk it while requests still arrive.
        return requests_;
    }
    int inFlightMax() {
        std::lock_guard lock(mutex_);
        return inFlightMax_;
    }

private:
    void handle(const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.method, req.target, req.body, req.headers});
            // Matching uses the decoded path without its query, whereas the record keeps the
            // target as sent.
            const std::string op = req.path.substr(std::string("/tavrin_tpe").size());
            // The last answer set for a matching prefix wins.
            for (auto it = answers_.rbegin(); it != answers_.rend(); ++it)
                if (op.starts_with(it->first)) {
                    a = it->second;
                    break;
                }
            // Counted before the delay: two requests overlapping in it give a maximum of 2, two in
            // sequence give 1.
            inFlightMax_ = std::max(inFlightMax_, ++inFlight_);
        }
        // Slept outside the lock, or delayed requests would queue behind one another and never
        // overlap.
        if (a.delay.count()) std::this_thread::sleep_for(a.delay);
        res.status = a.status;
        res.set_content(a.body, a.contentType);
        std::lock_guard lock(mutex_);
        --inFlight_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, Answer>> answers_;
    std::vector<Request> requests_;
    int inFlight_ = 0;
    int inFlightMax_ = 0;
};

}  // namespace tavrin::testing
