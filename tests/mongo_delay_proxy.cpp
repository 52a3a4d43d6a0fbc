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

MongoDelayProxy::MongoDelayProxy(int upstreamPort)
    : upstreamPort_(upstreamPort), acceptor_([this](int client) { serve(client); }) {}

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
    holdReplies(false);
    // The serves wait on their sockets: waking them ends them.
    acceptor_.stop([this] {
        std::lock_guard lock(mutex_);
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    });
}

void MongoDelayProxy::serve(int client) {
    const int upstream = loopbackConnect(upstreamPort_);
    if (upstream < 0) {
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
            if (n <= 0 || !loopbackSendAll(upstream, buf, static_cast<std::size_t>(n))) break;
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
        if (!loopbackSendAll(client, message.data(), message.size())) break;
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
