#include "mongo_delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace tavrin::testing {

namespace {

bool delayProxySendAll(int fd, const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool delayProxyReadExactly(int fd, char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, out + got, size - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void delayProxyNoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

MongoDelayProxy::MongoDelayProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, client] { serve(client); });
        }
    });
}

void MongoDelayProxy::holdReplies(bool on) {
    {
        std::lock_guard lock(gateMutex_);
        holding_ = on;
        passes_ = 0;
    }
    gateOpened_.notify_all();
}

void MongoDelayProxy::letThrough(int replies) {
    {
        std::lock_guard lock(gateMutex_);
        passes_ += replies;
    }
    gateOpened_.notify_all();
}

MongoDelayProxy::~MongoDelayProxy() {
    stopping_ = true;
    holdReplies(false);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& w : workers_) w.join();
    ::close(listener_);
}

void MongoDelayProxy::serve(int client) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(upstream);
        ::close(client);
        return;
    }
    delayProxyNoDelay(client);
    delayProxyNoDelay(upstream);
    {
        std::lock_guard lock(mutex_);
        sockets_.push_back(client);
        sockets_.push_back(upstream);
    }
    // Requests go on as they come.
    std::thread requests([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0 || !delayProxySendAll(upstream, buf, static_cast<std::size_t>(n))) break;
        }
        ::shutdown(upstream, SHUT_RDWR);
    });
    // Replies wait, one whole message at a time.
    std::vector<char> message;
    for (;;) {
        char header[4];
        if (!delayProxyReadExactly(upstream, header, 4)) break;
        std::uint32_t length = 0;
        std::memcpy(&length, header, 4);  // little-endian on the wire, as here
        if (length < 4) break;
        message.resize(length);
        std::memcpy(message.data(), header, 4);
        if (!delayProxyReadExactly(upstream, message.data() + 4, length - 4)) break;
        if (const long long ms = delayMs_.load(); ms > 0) {
            ++delayed_;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        {
            std::unique_lock lock(gateMutex_);
            if (holding_) {
                ++waiting_;
                gateOpened_.wait(lock, [&] { return !holding_ || passes_ > 0; });
                if (holding_) --passes_;
                --waiting_;
                ++released_;
            }
        }
        if (!delayProxySendAll(client, message.data(), message.size())) break;
    }
    ::shutdown(client, SHUT_RDWR);
    requests.join();
    {
        std::lock_guard lock(mutex_);
        std::erase(sockets_, client);
        std::erase(sockets_, upstream);
    }
    ::close(upstream);
    ::close(client);
}

}  // namespace tavrin::testing
