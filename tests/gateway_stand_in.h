#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"

namespace tavrin::testing {

// The messaging gateway's stand-in: records every request on loopback.
class GatewayStandIn {
public:
    struct Request {
        std::string path;
        Json body;
    };
    GatewayStandIn() {
        for (const char* path : {"/send_sms", "/send_whatsapp_france", "/create_notifications_number"}) {
            server_.Post(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex_);
                requests_.push_back({path, Json::parse(req.body)});
                res.status = std::string(path) == "/create_notifications_number" ? 201 : 200;
                res.set_content("{}", "application/json");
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

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace tavrin::testing
