#pragma once

// What the tests' proxies share: a listener on 127.0.0.1 with a free port
// whose connections are each served on a thread of their own, the way to
// reach the server a proxy stands before, and a send that writes all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrin::testing {

// Writes all of data to fd; false when the peer has gone.
inline bool loopbackSendAll(int fd, const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A socket connected to 127.0.0.1 at port; -1 when nothing answers there.
inline int loopbackConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Accepts on 127.0.0.1 and hands each connection to serve on a thread of its
// own, which owns (and closes) the socket. stop() ends the accepting and
// waits for every serve to return; its owner calls it before the state serve
// uses goes.
class LoopbackAcceptor {
public:
    explicit LoopbackAcceptor(std::function<void(int)> serve) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 64) != 0) {
            ::close(listener_);
            throw std::runtime_error("proxy: bind");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] {
            while (!stopping_) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0) continue;
                std::lock_guard lock(mutex_);
                workers_.emplace_back([this, client] { serve_(client); });
            }
        });
    }
    ~LoopbackAcceptor() { stop(); }
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    int port() const { return port_; }

    // beforeJoin runs once nothing more is accepted, before the wait (to
    // wake serves blocked on a socket).
    void stop(const std::function<void()>& beforeJoin = {}) {
        if (stopping_.exchange(true)) return;
        acceptor_.join();
        ::close(listener_);
        if (beforeJoin) beforeJoin();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
    }

private:
    std::function<void(int)> serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

}  // namespace tavrin::testing
