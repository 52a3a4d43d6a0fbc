/*
 * Serves four fixed POST paths from a background thread, storing each request before choosing its
 * answer. A test can replace the answer of a path, or delay all of them, while the server runs;
 * the mutex covers requests, answers and delay alike. The constructor waits until the server is
 * running, and the destructor stops it before joining its thread.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"

namespace tavrin::testing {

// The messaging gateway's stand-in: records every request on loopback and
// answers 200 (201 for the notifications) unless a path is told otherwise.
class GatewayStandIn {
public:
    struct Request {
        std::string path;
        Json body;
        std::string rawBody{};
        std::string contentType{};
        std::string authorization{};  // empty when the header was not sent
    };
    struct Answer {
        int status = 200;
        std::string body = "{}";
        std::string contentType = "application/json";
    };
    GatewayStandIn() {
        for (const char* path : {"/send_sms", "/send_email", "/send_whatsapp_france", "/create_notifications_number"}) {
            // Capturing the pointer by value is enough: it points at a string literal, which
            // outlives the loop.
            server_.Post(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                Answer answer;
                std::chrono::milliseconds delay{0};
                {
                    std::lock_guard lock(mutex_);
                    // Parsing with exceptions off turns a malformed body into a discarded value,
                    // so the request is still recorded, with its text in rawBody.
                    Request r{path, Json::parse(req.body, nullptr, false), req.body, req.get_header_value("Content-Type"),
                              req.get_header_value("Authorization")};
                    requests_.push_back(std::move(r));
                    const auto it = answers_.find(path);
                    // A set answer replaces the default whole: an Answer{} given to the
                    // notifications path makes it reply 200, not 201.
                    if (it != answers_.end()) answer = it->second;
                    else if (std::string(path) == "/create_notifications_number") answer.status = 201;
                    delay = delay_;
                }
                // The wait happens after the lock is released, so requests() is not held up by it,
                // and a client that gives up early has already been recorded.
                if (delay.count() > 0) std::this_thread::sleep_for(delay);
                res.status = answer.status;
                res.set_content(answer.body, answer.contentType);
            });
        }
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~GatewayStandIn() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Forgets the requests only; the answers and the delay stay as set.
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // What the path answers from now on.
    void answer(const std::string& path, Answer a) {
        // The key must equal one of the constructor's paths exactly, since the handler looks it up
        // by that text.
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    // A proxy's error page in place of the gateway's answer.
    void answerHtmlError(const std::string& path, int status) {
        // With status 502 the page holds <h1>502</h1> and is sent as text/html, so a caller
        // expecting JSON meets a body it cannot parse.
        answer(path, {status, "<html><body><h1>" + std::to_string(status) + "</h1></body></html>", "text/html"});
    }
    // Every answer waits this long first.
    void setDelay(std::chrono::milliseconds d) {
        std::lock_guard lock(mutex_);
        delay_ = d;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, Answer> answers_;
    std::chrono::milliseconds delay_{0};
};

}  // namespace tavrin::testing
