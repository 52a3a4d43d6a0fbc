/*
 * Runs an HTTP server on a thread of its own that stores each POST it receives and replies with
 * the one status, body and content type currently set. The handler runs on the server's threads
 * while the test sets replies and reads requests, so one mutex guards both. Construction returns
 * once the server is running, so the address can be used at once.
 */
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"

namespace tavrin::testing {

// The mail API on loopback: records every request and answers with the
// status and body a test sets.
class FakeMailApi {
public:
    FakeMailApi() {
        // The pattern matches a POST to any path, so the reply depends on what was last set, not
        // on the path.
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.path, req.get_header_value("Content-Type"), req.body});
            res.status = status_;
            res.set_content(body_, contentType_);
        });
        // Binding before the thread starts fixes the port early, so url() can read it without the
        // lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeMailApi() {
        // stop() makes the listening call return; without it join() would wait forever.
        server_.stop();
        thread_.join();
    }
    FakeMailApi(const FakeMailApi&) = delete;
    FakeMailApi& operator=(const FakeMailApi&) = delete;

    struct Request {
        std::string path;
        std::string contentType;
        std::string body;
        // Throws when the body is not JSON; body still holds the raw text.
        Json json() const { return Json::parse(body); }
    };

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(int status, std::string body, std::string contentType = "application/json") {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        contentType_ = std::move(contentType);
    }
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = R"({"message":"Email envoyé","message_id":"m-1"})";
    std::string contentType_ = "application/json";
    std::vector<Request> requests_;
};

// A loopback port nobody listens on (bound, read and closed again): an
// unreachable API whose connection is refused at once.
inline int closedLoopbackPort() {
    // The socket is bound but never listens; port 0 lets the system pick a free one, which
    // getsockname reads back. The result is 0 if either call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace tavrin::testing
