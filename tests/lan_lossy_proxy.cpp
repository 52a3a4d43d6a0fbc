/*
 * Relays one request per connection to the server on loopback, then hands back or drops the answer
 * according to a schedule. The acceptor passes each connection to serve, which reads the request,
 * counts it, forwards it with a closing header and reads the answer until the server closes. The
 * schedule, filter, counters and lines share one mutex, held for the bookkeeping but not during
 * network calls; the delay is atomic instead. A test calls loseAnswers before the requests it
 * wants numbered, since that call restarts the count.
 */
#include "lan_lossy_proxy.h"

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tavrin::testing {

namespace {

// Reads one HTTP message (headers, then Content-Length bytes, or up to the
// close when none is given and untilClose). Empty on failure.
std::string readMessage(int fd, bool untilClose) {
    std::string data;
    char buf[16384];
    // Both stay npos until the blank line has been read; total stays so afterwards when untilClose
    // is set and no length was given, and then the close ends the message.
    std::size_t headerEnd = std::string::npos;
    std::size_t total = std::string::npos;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string lower = data.substr(0, headerEnd);
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = lower.find("content-length:");
                // With headers ending at offset 100 and a length of 20, total is 100 + 4 + 20 =
                // 124, the 4 being the blank line's bytes.
                if (at != std::string::npos)
                    total = headerEnd + 4 + std::stoul(lower.substr(at + 15));
                else if (!untilClose)
                    total = headerEnd + 4;
            }
        }
        if (total != std::string::npos && data.size() >= total) return data;
        // The time-out applies to each wait for bytes, not to the whole message.
        pollfd p{fd, POLLIN, 0};
        // Generous: a long poll of the change feed may wait this long upstream.
        if (::poll(&p, 1, 65000) <= 0) return untilClose ? data : std::string();
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return untilClose ? data : std::string();
        data.append(buf, static_cast<std::size_t>(n));
    }
}

bool sendAll(int fd, const std::string& data) { return loopbackSendAll(fd, data.data(), data.size()); }

// The request with "Connection: close", so that the server ends its answer by closing.
std::string closingRequest(const std::string& request) {
    // The blank line must be there: a request that readMessage returns with untilClose false has
    // complete headers.
    const auto headerEnd = request.find("\r\n\r\n");
    std::string head = request.substr(0, headerEnd);
    std::string out;
    std::size_t pos = 0;
    while (pos <= head.size()) {
        auto eol = head.find("\r\n", pos);
        if (eol == std::string::npos) eol = head.size();
        std::string line = head.substr(pos, eol - pos);
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The client's own Connection header goes, whatever its case, so that it cannot contradict
        // the one added at the end.
        if (!lower.starts_with("connection:")) out += line + "\r\n";
        pos = eol + 2;
    }
    return out + "Connection: close\r\n\r\n" + request.substr(headerEnd + 4);
}

}  // namespace

LanLossyProxy::LanLossyProxy(int upstreamPort)
    : upstreamPort_(upstreamPort), acceptor_([this](int client) { serve(client); }) {}

LanLossyProxy::~LanLossyProxy() = default;

void LanLossyProxy::loseAnswers(std::set<int> lost, std::string filter) {
    std::lock_guard lock(mutex_);
    lost_ = std::move(lost);
    filter_ = std::move(filter);
    counted_ = 0;
    lostSoFar_ = 0;
    lines_.clear();
}

int LanLossyProxy::counted() const {
    std::lock_guard lock(mutex_);
    return counted_;
}

void LanLossyProxy::delayAnswers(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }

int LanLossyProxy::lostSoFar() const {
    std::lock_guard lock(mutex_);
    return lostSoFar_;
}

std::vector<std::string> LanLossyProxy::requestLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void LanLossyProxy::serve(int client) {
    const std::string request = readMessage(client, false);
    if (request.empty()) {
        ::close(client);
        return;
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    bool lose = false;
    {
        std::lock_guard lock(mutex_);
        if (filter_.empty() || line.find(filter_) != std::string::npos) {
            ++counted_;
            lines_.push_back(line);
            // Numbers start at 1 and skip filtered requests: with lost {2} and filter "PUT", a GET
            // between two PUTs is not counted and the second PUT loses its answer.
            lose = lost_.contains(counted_);
            if (lose) ++lostSoFar_;
        }
    }
    const int upstream = loopbackConnect(upstreamPort_);
    std::string answer;
    // A failed connection or send leaves answer empty: the client is closed without a word, as for
    // a lost answer, but lostSoFar_ does not count it.
    if (upstream >= 0 && sendAll(upstream, closingRequest(request))) answer = readMessage(upstream, true);
    if (upstream >= 0) ::close(upstream);
    // Read after the server's answer, so a new delay also reaches requests already under way; lost
    // answers wait too.
    if (const auto delay = delayMs_.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // The server has applied it; a lost answer never reaches the client.
    if (!lose && !answer.empty()) sendAll(client, answer);
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

}  // namespace tavrin::testing
