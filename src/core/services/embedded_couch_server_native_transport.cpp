#include "core/services/embedded_couch_server_native_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/services/embedded_couch_server_native.h"

namespace tavrin {

namespace {

using LanSteady = std::chrono::steady_clock;

// A request line and headers longer than this are not a request of ours.
constexpr std::size_t kLanHeaderMax = 64u * 1024u;
// Answers up to this size leave in one write.
constexpr std::size_t kLanWriteBatch = 64u * 1024u;
// Requests on one connection before it is closed (announced in Keep-Alive).
constexpr std::size_t kLanKeepAliveMax = 1000;
// How often the waits look at the stop and the deadlines.
constexpr auto kLanTick = std::chrono::milliseconds(100);
// A refused request's body is read and dropped for at most this long, or
// this much, so that the peer reads the refusal before the connection ends.
constexpr auto kLanDrainTime = std::chrono::milliseconds(2000);
constexpr std::size_t kLanDrainMax = 16u * 1024u * 1024u;

void lanTransportFlag(int fd, int level, int option) {
    const int one = 1;
    ::setsockopt(fd, level, option, &one, sizeof one);
}

std::string lanTransportAddress(const sockaddr_storage& a, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    port = 0;
    if (a.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    return text;
}

// Where the request line and headers at the start of data end; npos while
// they are not all in. from: where the previous search stopped.
std::size_t lanTransportHeadEnd(std::string_view data, std::size_t from) {
    const std::size_t start = from > 3 ? from - 3 : 0;
    const auto at = data.find("\r\n\r\n", start);
    return at == std::string_view::npos ? at : at + 4;
}

// Whether the request at the start of head is a long-poll of the change feed.
bool lanTransportIsLongPoll(std::string_view head) {
    std::string_view line = head.substr(0, head.find("\r\n"));
    if (!line.starts_with("GET ")) return false;
    line.remove_prefix(4);
    const std::string_view target = line.substr(0, line.find(' '));
    const auto q = target.find('?');
    if (q == std::string_view::npos || target.substr(0, q) != "/tavrin_erp/_changes") return false;
    std::string_view query = target.substr(q + 1);
    for (;;) {
        const auto amp = query.find('&');
        if (query.substr(0, amp) == "feed=longpoll") return true;
        if (amp == std::string_view::npos) return false;
        query.remove_prefix(amp + 1);
    }
}

std::string lanTransportLowered(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// A head's request line split at its first and last spaces into method,
// target and version; false when it has fewer than three parts.
struct LanTransportRequestLine {
    std::string_view method;
    std::string_view target;
    std::string_view version;
};

bool lanTransportRequestLineOf(std::string_view head, LanTransportRequestLine& out) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const auto firstSpace = line.find(' ');
    const auto lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return false;
    out.method = line.substr(0, firstSpace);
    out.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    out.version = line.substr(lastSpace + 1);
    return true;
}

// Hands each header after a head's request line to visit (its name lowered,
// its value without surrounding blanks), in order, while visit answers true;
// false when visit stopped it.
template <typename Visit>
bool lanTransportEachHeader(std::string_view head, Visit&& visit) {
    const auto lineEnd = head.find("\r\n");
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view header = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        const auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lanTransportLowered(header.substr(0, colon));
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (!visit(name, value)) return false;
    }
    return true;
}

// The request a park hook sees from a head (request line and headers); false
// for one with a body, which goes to the routes. keepAlive: whether the
// connection stays open after the answer.
bool lanTransportParkable(std::string_view head, LanRequest& request, bool& keepAlive) {
    LanTransportRequestLine line;
    if (!lanTransportRequestLineOf(head, line)) return false;
    request.method = std::string(line.method);
    request.target = std::string(line.target);
    if (request.method != "GET" || (line.version != "HTTP/1.1" && line.version != "HTTP/1.0")) return false;
    std::string connection;
    const bool bodiless = lanTransportEachHeader(head, [&](const std::string& name, std::string_view value) {
        if (name == "authorization") request.authorization = std::string(value);
        else if (name == "x-tavrin-session") request.session = std::string(value);
        else if (name == "connection") connection = lanTransportLowered(value);
        else if (name == "transfer-encoding" || (name == "content-length" && value != "0")) return false;
        else if (name == "expect") return false;
        return true;
    });
    if (!bodiless) return false;
    keepAlive = line.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
    return true;
}

// How a request says where its body ends. A request with neither a valid
// length nor chunked coding has no body; a PUT or POST without one is
// answered 411, and framing that can be read two ways (a length that is no
// number, two lengths, a coding other than chunked, a length with a coding,
// a blank before a header's colon) is answered 400: the connection then
// ends, since where the next request starts is unknown.
enum class LanTransportFraming { none, length, chunked, lengthRequired, malformed };

// What the transport reads of a head before any body: the request as a
// refusal hook sees it, and how its body is framed.
struct LanTransportHead {
    LanRequest request;
    LanTransportFraming framing = LanTransportFraming::none;
    bool hasBody = false;
    std::size_t declaredLength = 0;
};

// A Content-Length value: digits only (a list of equal ones allowed), at
// most 15 of them; false for anything else.
bool lanTransportLengthOf(std::string_view value, std::size_t& out) {
    bool first = true;
    for (;;) {
        const auto comma = value.find(',');
        std::string_view one = value.substr(0, comma);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.remove_prefix(1);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.remove_suffix(1);
        if (one.empty() || one.size() > 15) return false;
        std::size_t n = 0;
        for (const char ch : one) {
            if (ch < '0' || ch > '9') return false;
            n = n * 10 + static_cast<std::size_t>(ch - '0');
        }
        if (!first && n != out) return false;
        out = n;
        first = false;
        if (comma == std::string_view::npos) return true;
        value.remove_prefix(comma + 1);
    }
}

LanTransportHead lanTransportHeadOf(std::string_view head) {
    using Framing = LanTransportFraming;
    LanTransportHead out;
    LanTransportRequestLine line;
    if (lanTransportRequestLineOf(head, line)) {
        out.request.method = std::string(line.method);
        out.request.target = std::string(line.target);
    }
    bool malformed = false;
    std::optional<std::size_t> length;
    std::string codings;
    bool coded = false;
    const auto lineEnd = head.find("\r\n");
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty() && !malformed) {
        const auto end = rest.find("\r\n");
        const std::string_view header = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        if (header.empty()) continue;
        const auto colon = header.find(':');
        // No name, a blank in or after the name, a folded line: not a header.
        if (colon == std::string_view::npos || colon == 0 ||
            header.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
            malformed = true;
            break;
        }
        const std::string name = lanTransportLowered(header.substr(0, colon));
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (name == "authorization") {
            out.request.authorization = std::string(value);
        } else if (name == "transfer-encoding") {
            if (coded) codings += ",";
            codings += lanTransportLowered(value);
            coded = true;
        } else if (name == "content-length") {
            std::size_t n = 0;
            if (!lanTransportLengthOf(value, n) || (length && *length != n)) malformed = true;
            else length = n;
        }
    }
    std::erase_if(codings, [](char ch) { return ch == ' ' || ch == '\t'; });
    if (malformed || (coded && (length || codings != "chunked" || line.version != "HTTP/1.1")))
        out.framing = Framing::malformed;
    else if (coded)
        out.framing = Framing::chunked;
    else if (length)
        out.framing = Framing::length;
    else if (line.method == "PUT" || line.method == "POST")
        out.framing = Framing::lengthRequired;
    out.declaredLength = length.value_or(0);
    out.hasBody = out.framing == Framing::chunked || (out.framing == Framing::length && out.declaredLength > 0);
    return out;
}

// Where a chunked body that starts at from ends, checked as its bytes come:
// complete (end set just past its last CRLF, the decoded body in decoded),
// more needed, malformed, or decoding beyond limit. parsed: where the
// chunks looked at so far end, kept between calls.
enum class LanTransportChunks { more, complete, malformed, tooLarge };

LanTransportChunks lanTransportChunksOf(std::string_view in, std::size_t& parsed, std::size_t limit,
                                        std::string& decoded, std::size_t& end) {
    for (;;) {
        const auto lineEnd = in.find("\r\n", parsed);
        if (lineEnd == std::string_view::npos)
            return in.size() - parsed > 1024 ? LanTransportChunks::malformed : LanTransportChunks::more;
        std::string_view sizeLine = in.substr(parsed, lineEnd - parsed);
        if (const auto semi = sizeLine.find(';'); semi != std::string_view::npos) sizeLine = sizeLine.substr(0, semi);
        while (!sizeLine.empty() && (sizeLine.back() == ' ' || sizeLine.back() == '\t')) sizeLine.remove_suffix(1);
        if (sizeLine.empty() || sizeLine.size() > 15) return LanTransportChunks::malformed;
        std::size_t size = 0;
        for (const char ch : sizeLine) {
            const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                              : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                              : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                           : -1;
            if (digit < 0) return LanTransportChunks::malformed;
            size = size * 16 + static_cast<std::size_t>(digit);
        }
        if (size == 0) {
            // The trailer fields, then an empty line.
            std::size_t at = lineEnd + 2;
            for (;;) {
                const auto fieldEnd = in.find("\r\n", at);
                if (fieldEnd == std::string_view::npos)
                    return in.size() - at > 8192 ? LanTransportChunks::malformed : LanTransportChunks::more;
                if (fieldEnd == at) {
                    end = at + 2;
                    return LanTransportChunks::complete;
                }
                if (in.substr(at, fieldEnd - at).find(':') == std::string_view::npos)
                    return LanTransportChunks::malformed;
                at = fieldEnd + 2;
            }
        }
        if (decoded.size() + size > limit) return LanTransportChunks::tooLarge;
        const std::size_t dataStart = lineEnd + 2;
        if (in.size() < dataStart + size + 2) return LanTransportChunks::more;
        if (in.substr(dataStart + size, 2) != "\r\n") return LanTransportChunks::malformed;
        decoded.append(in.substr(dataStart, size));
        parsed = dataStart + size + 2;
    }
}

// The bytes of a whole answer, headers in the order and form the routes
// write them (names sorted without regard to case).
std::string lanTransportAnswerText(const LanAnswer& answer, bool keepAlive, std::int64_t keepAliveSeconds) {
    std::vector<std::pair<std::string, std::string>> headers = answer.headers;
    if (!answer.contentType.empty()) headers.emplace_back("Content-Type", answer.contentType);
    headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
    if (keepAlive)
        headers.emplace_back("Keep-Alive", "timeout=" + std::to_string(keepAliveSeconds) +
                                               ", max=" + std::to_string(kLanKeepAliveMax));
    else
        headers.emplace_back("Connection", "close");
    std::stable_sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) {
        return lanTransportLowered(a.first) < lanTransportLowered(b.first);
    });
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + (answer.status == 200 ? " OK" : " Error") + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += answer.body;
    return out;
}

// Waits until the socket is ready for events, at most timeout, and not
// past a stop.
bool lanTransportWait(int fd, short events, std::chrono::milliseconds timeout, const std::atomic<bool>& stopping) {
    const auto deadline = LanSteady::now() + timeout;
    for (;;) {
        if (stopping) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LanSteady::now());
        if (left.count() <= 0) return false;
        pollfd p{.fd = fd, .events = events, .revents = 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min(left, kLanTick).count()));
        if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (r < 0 && errno != EINTR) return false;
    }
}

// What a read of all a socket holds without waiting ended on.
enum class LanRecv { dry, stopped, gone };

// Reads what the socket holds now, without waiting, handing each piece to
// take until it answers false (stopped); dry once nothing is left to read,
// gone when the peer closed or the socket failed.
template <std::size_t N, class Take>
LanRecv lanTransportRecvAvailable(int fd, char (&buffer)[N], Take&& take) {
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, N, 0);
        if (n == 0) return LanRecv::gone;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return LanRecv::dry;
            return LanRecv::gone;
        }
        if (!take(std::string_view(buffer, static_cast<std::size_t>(n)))) return LanRecv::stopped;
    }
}

// Sends from data[sent] on; with a time-out, waits for room as long as it
// allows, without one stops at the first full socket buffer. Answers
// whether the socket is still usable.
bool lanTransportSend(int fd, std::string_view data, std::size_t& sent, std::chrono::milliseconds timeout,
                      const std::atomic<bool>& stopping) {
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        if (timeout.count() == 0) return true;
        if (!lanTransportWait(fd, POLLOUT, timeout, stopping)) return false;
    }
    return true;
}

}  // namespace

struct LanHttpTransport::Connection {
    int fd = -1;
    std::string peer;
    int peerPort = 0;
    std::string local;
    int localPort = 0;
    // Received and not yet read by a request.
    std::string in;
    // Where the last search for the end of the headers stopped.
    std::size_t searched = 0;
    LanSteady::time_point deadline;
    std::size_t served = 0;
    // A parked poll: where its head ends in `in`, whether to close after.
    std::size_t parkedHead = 0;
    bool closeAfter = false;
    // The request in progress: when its first byte came, and when reading
    // it (headers and body) must be over.
    LanSteady::time_point requestStart;
    LanSteady::time_point requestDeadline;
    // Refused before its body: what comes is dropped until the end.
    bool draining = false;
    std::size_t drained = 0;
    std::size_t drainMax = kLanDrainMax;
    // Where the request being served ends in `in` (headers and body).
    std::size_t requestEnd = 0;
    // The body being read on the reactor: its framing, where its head ends,
    // the most it may hold, and for a chunked one where the chunks looked
    // at end and what they decoded to.
    bool readingBody = false;
    bool chunked = false;
    bool continueSent = false;
    std::size_t declaredLength = 0;
    std::size_t headEnd = 0;
    std::size_t bodyLimit = 0;
    std::size_t parsed = 0;
    std::string decoded;
    // Since when it waits with no request begun: its accept, or the moment
    // its last answer left. Stamped there rather than when the reactor takes
    // it back, which may come after a later connection's answer: the
    // connection idle the longest is then the one answered first.
    LanSteady::time_point idleSince;
    // What its body counts against LanConnectionLimits::bodyBytes.
    std::size_t reserved = 0;
};

namespace {

enum class LanTransportBodyRead { complete, more, malformed, tooLarge };

// The head of a request in `in` (headEnd bytes) without the headers the
// workers must not see again, with a body of the given length.
std::string lanTransportHeadWithout(std::string_view in, std::size_t headEnd, bool codings, bool expect,
                                    std::size_t length) {
    std::string rebuilt;
    std::string_view rest = in.substr(0, headEnd - 2);
    while (!rest.empty()) {
        const auto lineEnd = rest.find("\r\n");
        const std::string_view line = rest.substr(0, lineEnd + 2);
        rest.remove_prefix(std::min(rest.size(), lineEnd + 2));
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string name = lanTransportLowered(line.substr(0, colon));
            if ((codings && (name == "transfer-encoding" || name == "content-length")) ||
                (expect && name == "expect"))
                continue;
        }
        rebuilt.append(line);
    }
    if (codings) rebuilt += "Content-Length: " + std::to_string(length) + "\r\n";
    rebuilt += "\r\n";
    return rebuilt;
}

// Takes the body received so far in `in` a step further, with no wait: a
// chunked body is decoded there as its chunks come, and once whole its head
// rewritten with the decoded length, so that the routes read a body of a
// known length. Complete: requestEnd says where the request ends in `in`.
LanTransportBodyRead lanTransportBodyStep(LanHttpTransport::Connection& c) {
    using Read = LanTransportBodyRead;
    if (!c.chunked) {
        if (c.in.size() < c.headEnd + c.declaredLength) return Read::more;
        c.requestEnd = c.headEnd + c.declaredLength;
        if (c.continueSent) {
            // The worker's library would answer the Expect a second time.
            std::string head = lanTransportHeadWithout(c.in, c.headEnd, false, true, 0);
            const std::size_t shorter = c.headEnd - head.size();
            c.in.replace(0, c.headEnd, head);
            c.requestEnd -= shorter;
        }
        return Read::complete;
    }
    std::size_t end = 0;
    switch (lanTransportChunksOf(c.in, c.parsed, c.bodyLimit, c.decoded, end)) {
        case LanTransportChunks::malformed: return Read::malformed;
        case LanTransportChunks::tooLarge: return Read::tooLarge;
        case LanTransportChunks::more:
            // The chunks decoded so far are kept once, decoded.
            c.in.erase(c.headEnd, c.parsed - c.headEnd);
            c.parsed = c.headEnd;
            return Read::more;
        case LanTransportChunks::complete: break;
    }
    std::string rebuilt = lanTransportHeadWithout(c.in, c.headEnd, true, c.continueSent, c.decoded.size());
    rebuilt += c.decoded;
    c.requestEnd = rebuilt.size();
    rebuilt.append(std::string_view(c.in).substr(end));
    c.in = std::move(rebuilt);
    return Read::complete;
}

LanAnswer lanTransportRefusal(int status, const char* error, const char* reason = nullptr) {
    LanAnswer a{.status = status, .contentType = "application/json; charset=utf-8"};
    a.body = std::string("{\"error\":\"") + error + "\"";
    if (reason) a.body += std::string(",\"reason\":\"") + reason + "\"";
    a.body += "}";
    if (!reason) a.contentType = "application/json";
    return a;
}

// Writes a refusal that ends the connection and turns the connection to
// dropping what the peer still sends; false when the refusal did not all go.
bool lanTransportSendRefusal(LanHttpTransport::Connection& c, const LanAnswer& answer,
                             std::chrono::milliseconds timeout, const std::atomic<bool>& stopping) {
    const std::string bytes = lanTransportAnswerText(answer, false, 0);
    std::size_t sent = 0;
    if (!lanTransportSend(c.fd, bytes, sent, timeout, stopping) || sent < bytes.size()) return false;
    ::shutdown(c.fd, SHUT_WR);
    c.in.clear();
    c.in.shrink_to_fit();
    c.draining = true;
    c.drained = 0;
    c.deadline = LanSteady::now() + kLanDrainTime;
    return true;
}

// One request's view of its connection: the bytes already received first,
// then the socket, each wait bounded and cut short by the stop; what is
// written is kept until the answer is complete or large.
class LanConnectionStream : public httplib::Stream {
public:
    LanConnectionStream(LanHttpTransport::Connection& c, std::chrono::milliseconds timeout,
                        const std::atomic<bool>& stopping)
        : c_(c), timeout_(timeout), stopping_(stopping) {}

    bool is_readable() const override { return pos_ < c_.in.size() || waitToRead(); }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ < c_.in.size()) {
            const std::size_t n = std::min(size, c_.in.size() - pos_);
            std::memcpy(ptr, c_.in.data() + pos_, n);
            pos_ += n;
            return static_cast<ssize_t>(n);
        }
        // The peer may wait for an answer already written (100 Continue).
        if (!flush()) return -1;
        for (;;) {
            const ssize_t n = ::recv(c_.fd, ptr, size, 0);
            if (n > 0) {
                lanTransportFlag(c_.fd, IPPROTO_TCP, TCP_QUICKACK);
                return n;
            }
            if (n == 0) return failedRead();
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitToRead()) return failedRead();
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        if (out_.size() >= kLanWriteBatch && !flush()) return -1;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.peer;
        port = c_.peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.local;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }

    bool flush() {
        std::size_t sent = 0;
        const bool ok = lanTransportSend(c_.fd, out_, sent, timeout_, stopping_);
        out_.clear();
        return ok;
    }

    std::size_t consumed() const { return std::min(pos_, c_.in.size()); }
    // A read of the request failed (the peer left, went silent or ran out
    // of time): what was made of it is no answer, and the connection ends.
    bool readFailed() const { return readFailed_; }

private:
    // Each wait for more of the request ends at the request's deadline too.
    bool waitToRead() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c_.requestDeadline - LanSteady::now());
        if (left.count() <= 0) return false;
        return lanTransportWait(c_.fd, POLLIN, std::min(timeout_, left), stopping_);
    }

    LanHttpTransport::Connection& c_;
    const std::chrono::milliseconds timeout_;
    const std::atomic<bool>& stopping_;
    ssize_t failedRead() {
        readFailed_ = true;
        return -1;
    }

    std::size_t pos_ = 0;
    std::string out_;
    bool readFailed_ = false;
};

}  // namespace

// The routes and the HTTP reading and writing of the library, one request
// at a time over a stream of ours.
class LanHttpTransport::Routes : public httplib::Server {
public:
    bool serveOne(httplib::Stream& stream, bool last, bool& closed) {
        return process_request(stream, last, closed, nullptr);
    }
};

// Workers started as jobs need them, up to a bound; every queued job runs
// before shutdown() returns.
class LanHttpTransport::Pool {
public:
    explicit Pool(std::size_t bound) : bound_(std::max<std::size_t>(bound, 1)) {}
    ~Pool() { shutdown(); }

    void enqueue(std::function<void()> fn) {
        {
            std::unique_lock lock(mutex_);
            if (stopping_) {
                // No worker is left to take it: the job still runs, here.
                lock.unlock();
                return fn();
            }
            jobs_.push_back(std::move(fn));
            if (jobs_.size() > idle_ && workers_.size() < bound_) {
                workers_.emplace_back([this] { work(); });
                return;
            }
        }
        ready_.notify_one();
    }

    // Like enqueue, unless `waiting` jobs already wait for a worker, or the
    // pool stops: false, and fn is dropped unrun.
    bool tryEnqueue(std::function<void()> fn, std::size_t waiting) {
        {
            std::lock_guard lock(mutex_);
            // Idle workers, and the ones still to start, take jobs at once.
            if (stopping_ || jobs_.size() >= waiting + idle_ + (bound_ - workers_.size())) return false;
            jobs_.push_back(std::move(fn));
            if (jobs_.size() > idle_ && workers_.size() < bound_) {
                workers_.emplace_back([this] { work(); });
                return true;
            }
        }
        ready_.notify_one();
        return true;
    }

    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& w : workers_)
            if (w.joinable()) w.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> fn = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const std::size_t bound_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

namespace {
// What lanAfterAnswer() queued for the request this thread serves; null on
// a thread serving none.
thread_local std::vector<std::function<void()>>* tlsLanAfterAnswer = nullptr;
// The batch of parked answers this thread writes, if any.
thread_local LanParkedAnswers* tlsLanParkedAnswers = nullptr;
}  // namespace

void lanAfterAnswer(std::function<void()> fn) {
    if (tlsLanAfterAnswer)
        tlsLanAfterAnswer->push_back(std::move(fn));
    else
        fn();
}

phase_trace::Totals& lanRequestPhases() {
    static phase_trace::Totals totals;
    return totals;
}

LanHttpTransport::LanHttpTransport(LanConnectionLimits limits)
    : limits_(limits), routes_(std::make_unique<Routes>()) {
    const std::size_t machine = std::max(8u, 4u * std::thread::hardware_concurrency());
    const std::size_t workers = limits_.requestWorkers ? limits_.requestWorkers : machine;
    requestPool_ = std::make_unique<Pool>(workers);
    perPeerInService_ = limits_.requestsPerPeer ? limits_.requestsPerPeer : std::max<std::size_t>(1, workers / 4);
    // Room beyond the held polls for the ones refused at once.
    pollPool_ = std::make_unique<Pool>(limits_.heldPolls + 64);
    checkPool_ = std::make_unique<Pool>(limits_.credentialWorkers);
    routes_->set_keep_alive_max_count(kLanKeepAliveMax);
    routes_->set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.idleTimeout).count()));
}

LanHttpTransport::~LanHttpTransport() {
    stop();
    for (int* fd : {&listener_, &epoll_, &wake_})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
}

httplib::Server& LanHttpTransport::routes() { return *routes_; }

void LanHttpTransport::setParkHook(ParkHook hook) { park_ = std::move(hook); }

void LanHttpTransport::setRefuseHook(RefuseHook hook) { refuse_ = std::move(hook); }

void LanHttpTransport::setBodyLimitHook(BodyLimitHook hook) { bodyLimit_ = std::move(hook); }

void LanHttpTransport::setSlowCheck(SlowCheck check) { slowCheck_ = std::move(check); }

int LanHttpTransport::bind(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    for (const addrinfo* a = found; a && listener_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        lanTransportFlag(fd, SOL_SOCKET, SO_REUSEADDR);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            listener_ = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (listener_ < 0) return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    int boundPort = 0;
    lanTransportAddress(bound, boundPort);
    return boundPort;
}

void LanHttpTransport::start() {
    // The bound on connections needs as many descriptors: a desktop's soft
    // limit is often far below it.
    rlimit files{};
    const rlim_t wanted = static_cast<rlim_t>(limits_.connections) * 2 + 256;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0 || listener_ < 0) throw std::runtime_error("Serveur LAN: sockets indisponibles");
    for (const int fd : {listener_, wake_}) {
        epoll_event e{.events = EPOLLIN, .data = {.fd = fd}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
    }
    reactor_ = std::thread([this] { react(); });
}

void LanHttpTransport::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeReactor();
    if (reactor_.joinable()) reactor_.join();
    // Checks still waiting close their connection, unchecked.
    checkPool_->shutdown();
    requestPool_->shutdown();
    pollPool_->shutdown();
    if (listener_ >= 0) ::close(std::exchange(listener_, -1));
}

std::size_t LanHttpTransport::connections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void LanHttpTransport::wakeReactor() {
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void LanHttpTransport::react() {
    std::vector<epoll_event> events(256);
    auto nextSweep = LanSteady::now() + kLanTick;
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(kLanTick.count()));
        for (int i = 0; i < n && !stopping_; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == listener_) {
                accept();
            } else if (fd == wake_) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got = ::read(wake_, &count, sizeof count);
                std::vector<std::unique_ptr<Connection>> back, checked;
                std::vector<std::pair<std::unique_ptr<Connection>, std::string>> answers;
                {
                    std::lock_guard lock(mutex_);
                    back.swap(returned_);
                    answers.swap(answers_);
                    checked.swap(resumed_);
                }
                for (auto& [c, bytes] : answers) sendParked(std::move(c), std::move(bytes));
                for (auto& c : back) watch(std::move(c));
                for (auto& c : checked) proceed(std::move(c));
            } else if (const auto it = waiting_.find(fd); it != waiting_.end()) {
                std::unique_ptr<Connection> c = std::move(it->second);
                waiting_.erase(it);
                readFrom(std::move(c));
            }
        }
        const auto now = LanSteady::now();
        if (now < nextSweep) continue;
        nextSweep = now + kLanTick;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->second->deadline > now) {
                ++it;
                continue;
            }
            std::unique_ptr<Connection> late = std::move(it->second);
            it = waiting_.erase(it);
            close(std::move(late));
        }
        // Requests waiting for their peer's place are bound by their deadline too.
        std::vector<std::unique_ptr<Connection>> expired;
        {
            std::lock_guard lock(mutex_);
            for (auto q = queued_.begin(); q != queued_.end();) {
                auto& line = q->second;
                for (auto c = line.begin(); c != line.end();) {
                    if ((*c)->requestDeadline > now) {
                        ++c;
                        continue;
                    }
                    expired.push_back(std::move(*c));
                    c = line.erase(c);
                }
                q = line.empty() ? queued_.erase(q) : std::next(q);
            }
        }
        for (auto& c : expired) close(std::move(c));
    }
    // Stopping: every connection still waiting goes, and whatever a worker
    // hands back from now on is closed by it.
    for (auto& [fd, c] : waiting_) close(std::move(c));
    waiting_.clear();
    std::vector<std::unique_ptr<Connection>> back;
    std::vector<std::pair<std::unique_ptr<Connection>, std::string>> answers;
    {
        std::lock_guard lock(mutex_);
        back.swap(returned_);
        answers.swap(answers_);
        for (auto& c : resumed_) back.push_back(std::move(c));
        resumed_.clear();
        for (auto& [peer, line] : queued_)
            for (auto& c : line) back.push_back(std::move(c));
        queued_.clear();
    }
    for (auto& [c, bytes] : answers) sendParked(std::move(c), std::move(bytes));
    for (auto& c : back) close(std::move(c));
}

void LanHttpTransport::accept() {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors: the pending ones wait in the backlog.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peer = lanTransportAddress(peer, c->peerPort);
        bool full = false;
        {
            std::lock_guard lock(mutex_);
            const auto it = perPeer_.find(c->peer);
            if (it != perPeer_.end() && it->second >= limits_.connectionsPerPeer) {
                ::close(fd);
                continue;
            }
            full = open_ >= limits_.connections;
        }
        // A connection kept alive with nothing to ask gives its place to a
        // caller with a request; only the reactor closes waiting ones, so
        // the place stays free until taken here.
        if (full && !closeOldestIdle()) {
            ::close(fd);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            ++open_;
            ++perPeer_[c->peer];
        }
        lanTransportFlag(fd, IPPROTO_TCP, TCP_NODELAY);
        sockaddr_storage local{};
        length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            c->local = lanTransportAddress(local, c->localPort);
        c->deadline = LanSteady::now() + limits_.headerDeadline;
        c->idleSince = LanSteady::now();
        epoll_event e{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = fd}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
        waiting_.emplace(fd, std::move(c));
    }
}

bool LanHttpTransport::closeOldestIdle() {
    std::vector<decltype(waiting_)::iterator> idle;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const Connection& w = *it->second;
        if (!w.draining && !w.readingBody && w.in.empty()) idle.push_back(it);
    }
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a->second->idleSince < b->second->idleSince; });
    for (const auto& it : idle) {
        // A request whose first bytes came in but were not read yet (the
        // reactor takes the new caller first in its round) has begun.
        char byte;
        if (::recv(it->first, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) continue;
        std::unique_ptr<Connection> oldest = std::move(it->second);
        waiting_.erase(it);
        close(std::move(oldest));
        return true;
    }
    return false;
}

void LanHttpTransport::readFrom(std::unique_ptr<Connection> c) {
    if (c->draining) return drain(std::move(c));
    if (c->readingBody) return readBody(std::move(c));
    const bool wasIdle = c->in.empty();
    char buffer[16384];
    std::size_t end = std::string::npos;
    bool tooLong = false;
    const LanRecv r = lanTransportRecvAvailable(c->fd, buffer, [&](std::string_view piece) {
        c->in.append(piece);
        end = lanTransportHeadEnd(c->in, c->searched);
        c->searched = c->in.size();
        tooLong = end == std::string::npos && c->in.size() > kLanHeaderMax;
        return end == std::string::npos && !tooLong;
    });
    if (r == LanRecv::gone) return close(std::move(c));
    // Told, then dropped: the peer learns why, and no more of it is kept.
    if (tooLong)
        return refuseOnReactor(std::move(c), lanTransportRefusal(431, "headers_too_large",
                                                                 "En-têtes de la requête trop longs"));
    lanTransportFlag(c->fd, IPPROTO_TCP, TCP_QUICKACK);
    // The header deadline runs from the request's first byte.
    if (wasIdle && !c->in.empty()) {
        c->requestStart = LanSteady::now();
        c->deadline = c->requestStart + limits_.headerDeadline;
    }
    if (end != std::string::npos) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
        return dispatch(std::move(c));
    }
    const int fd = c->fd;
    waiting_.emplace(fd, std::move(c));
}

void LanHttpTransport::watch(std::unique_ptr<Connection> c) {
    c->searched = 0;
    if (!c->draining) {
        // What is left of the last read starts the next request now.
        if (!c->in.empty()) c->requestStart = LanSteady::now();
        if (lanTransportHeadEnd(c->in, 0) != std::string::npos) return dispatch(std::move(c));
        c->searched = c->in.size();
        c->deadline = LanSteady::now() + (c->in.empty() ? limits_.idleTimeout : limits_.headerDeadline);
    }
    epoll_event e{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = c->fd}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &e);
    const int fd = c->fd;
    waiting_.emplace(fd, std::move(c));
}

void LanHttpTransport::dispatch(std::unique_ptr<Connection> c) {
    // The whole request must be in by its deadline: a small one gets the
    // base allowance, a large one the time its body takes at the slowest
    // rate allowed.
    auto head = lanTransportHeadOf(std::string_view(c->in).substr(0, lanTransportHeadEnd(c->in, 0)));
    if (head.framing == LanTransportFraming::malformed)
        return refuseOnReactor(std::move(c), lanTransportRefusal(400, "bad_request", "Longueur du corps invalide"));
    if (head.framing == LanTransportFraming::lengthRequired)
        return refuseOnReactor(std::move(c), lanTransportRefusal(411, "length_required", "Longueur du corps requise"));
    const auto rate = std::max<std::size_t>(1, limits_.minimumBodyBytesPerSecond);
    c->requestDeadline = c->requestStart + limits_.requestDeadline +
                         std::chrono::milliseconds(head.declaredLength / rate * 1000 +
                                                   head.declaredLength % rate * 1000 / rate);
    if (slowCheck_.needed && slowCheck_.run && !stopping_) {
        head.request.peerAddress = c->peer;
        if (slowCheck_.needed(head.request)) {
            // The job owns the connection only once it runs; refused, the
            // connection is still this one's.
            Connection* raw = c.release();
            auto job = [this, raw, request = head.request] {
                std::unique_ptr<Connection> owned(raw);
                if (!stopping_) {
                    try {
                        slowCheck_.run(request);
                    } catch (...) {
                        // The routes check again, and answer the failure.
                    }
                }
                resume(std::move(owned));
            };
            if (checkPool_->tryEnqueue(std::move(job), limits_.credentialQueue)) return;
            c.reset(raw);
            return refuseOnReactor(std::move(c), slowCheck_.busy ? slowCheck_.busy()
                                                                 : lanTransportRefusal(503, "service_unavailable"));
        }
    }
    proceed(std::move(c));
}

void LanHttpTransport::resume(std::unique_ptr<Connection> c) { toReactor(resumed_, std::move(c)); }

void LanHttpTransport::toReactor(std::vector<std::unique_ptr<Connection>>& queue, std::unique_ptr<Connection> c) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // A wake already pending takes this one too.
            wake = answers_.empty() && returned_.empty() && resumed_.empty();
            queue.push_back(std::move(c));
            c.reset();
        }
    }
    if (c) return close(std::move(c));
    if (wake) wakeReactor();
}

void LanHttpTransport::proceed(std::unique_ptr<Connection> c) {
    const std::size_t headEnd = lanTransportHeadEnd(c->in, 0);
    c->requestEnd = headEnd;
    auto head = lanTransportHeadOf(std::string_view(c->in).substr(0, headEnd));
    if (!head.hasBody) return schedule(std::move(c));
    if (stopping_) return close(std::move(c));
    head.request.peerAddress = c->peer;
    // The credentials are checked before any of a body is read: a peer
    // that may not write costs neither the body's memory nor its time.
    LanAnswer refusal;
    if (refuse_ && refuse_(head.request, refusal)) return refuseOnReactor(std::move(c), refusal);
    const std::size_t limit = bodyLimit_ ? bodyLimit_(head.request) : std::size_t(1) << 40;
    if (head.framing == LanTransportFraming::length && head.declaredLength > limit) {
        // A client that writes its whole body before it reads reads the
        // refusal still, when the body is not far beyond the bound.
        c->drainMax = std::clamp(head.declaredLength + 65536, kLanDrainMax, 4 * kLanDrainMax);
        return refuseOnReactor(std::move(c), lanTransportRefusal(413, "too_large"));
    }
    // Bodies in memory are bounded together, now that no count of workers
    // bounds them: beyond the bound a body is told to come back.
    if (head.framing == LanTransportFraming::length && !reserve(*c, head.declaredLength))
        return refuseOnReactor(std::move(c), bodiesBusy());
    c->readingBody = true;
    c->chunked = head.framing == LanTransportFraming::chunked;
    c->declaredLength = head.declaredLength;
    c->headEnd = headEnd;
    c->bodyLimit = limit;
    c->parsed = headEnd;
    c->decoded.clear();
    c->continueSent = false;
    const bool expects = !lanTransportEachHeader(std::string_view(c->in).substr(0, headEnd),
                                                 [](const std::string& name, std::string_view value) {
                                                     return !(name == "expect" &&
                                                              lanTransportLowered(value) == "100-continue");
                                                 });
    if (expects && c->in.size() == headEnd) {
        // The peer waits for this before it sends its body.
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        std::size_t sent = 0;
        if (!lanTransportSend(c->fd, kContinue, sent, std::chrono::milliseconds(0), stopping_) ||
            sent < kContinue.size())
            return close(std::move(c));
        c->continueSent = true;
    }
    bodyStep(std::move(c), false);
}

void LanHttpTransport::readBody(std::unique_ptr<Connection> c) {
    char buffer[65536];
    const LanRecv r = lanTransportRecvAvailable(c->fd, buffer, [&](std::string_view piece) {
        c->in.append(piece);
        lanTransportFlag(c->fd, IPPROTO_TCP, TCP_QUICKACK);
        return !(c->chunked || c->in.size() >= c->headEnd + c->declaredLength);
    });
    if (r == LanRecv::gone) return close(std::move(c));
    if (r == LanRecv::stopped || c->chunked) return bodyStep(std::move(c), true);
    c->deadline = std::min(c->requestDeadline, LanSteady::now() + limits_.ioTimeout);
    const int fd = c->fd;
    waiting_.emplace(fd, std::move(c));
}

void LanHttpTransport::bodyStep(std::unique_ptr<Connection> c, bool watched) {
    const auto step = lanTransportBodyStep(*c);
    // A chunked body counts what it decoded so far.
    if (c->chunked && c->decoded.size() > c->reserved && !reserve(*c, c->decoded.size() - c->reserved)) {
        if (watched) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
        c->readingBody = false;
        return refuseOnReactor(std::move(c), bodiesBusy());
    }
    if (step == LanTransportBodyRead::more) {
        // Each wait for more is bounded, and the whole request by its deadline.
        c->deadline = std::min(c->requestDeadline, LanSteady::now() + limits_.ioTimeout);
        if (!watched) {
            epoll_event e{.events = EPOLLIN | EPOLLRDHUP, .data = {.fd = c->fd}};
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &e);
        }
        const int fd = c->fd;
        waiting_.emplace(fd, std::move(c));
        return;
    }
    if (watched) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
    c->readingBody = false;
    c->decoded.clear();
    c->decoded.shrink_to_fit();
    switch (step) {
        case LanTransportBodyRead::complete: return schedule(std::move(c));
        case LanTransportBodyRead::tooLarge:
            return refuseOnReactor(std::move(c), lanTransportRefusal(413, "too_large"));
        default:
            return refuseOnReactor(std::move(c),
                                   lanTransportRefusal(400, "bad_request", "Découpage en blocs invalide"));
    }
}

void LanHttpTransport::schedule(std::unique_ptr<Connection> c) {
    const bool poll = lanTransportIsLongPoll(c->in);
    if (!poll) {
        // One peer holds at most its share of the workers; beyond it, its
        // requests wait here without one.
        std::lock_guard lock(mutex_);
        std::size_t& busy = inService_[c->peer];
        if (busy >= perPeerInService_) {
            queued_[c->peer].push_back(std::move(c));
            return;
        }
        ++busy;
    }
    Pool& pool = poll ? *pollPool_ : *requestPool_;
    // Every queued job runs before the pool stops, so the connection is
    // always taken back.
    Connection* raw = c.release();
    pool.enqueue([this, raw, poll] { serve(std::unique_ptr<Connection>(raw), !poll); });
}

void LanHttpTransport::release(const std::string& peer) {
    std::unique_ptr<Connection> next;
    {
        std::lock_guard lock(mutex_);
        const auto q = queued_.find(peer);
        if (q != queued_.end() && !stopping_) {
            next = std::move(q->second.front());
            q->second.pop_front();
            if (q->second.empty()) queued_.erase(q);
        } else if (const auto it = inService_.find(peer); it != inService_.end() && --it->second == 0) {
            inService_.erase(it);
        }
    }
    if (!next) return;
    // The place passes to the peer's next request.
    Connection* raw = next.release();
    requestPool_->enqueue([this, raw] { serve(std::unique_ptr<Connection>(raw), true); });
}

void LanHttpTransport::serve(std::unique_ptr<Connection> c, bool counted) {
    struct Place {
        LanHttpTransport* transport;
        std::string peer;
        ~Place() {
            if (transport) transport->release(peer);
        }
    } place{counted ? this : nullptr, c->peer};
    if (park_ && !stopping_ && lanTransportIsLongPoll(c->in) && tryPark(c)) return;
    // The whole request is in `in` (up to requestEnd), its body read on the
    // reactor.
    // From here the workers' bound bounds its body: the room goes back
    // before its answer does, for whoever the answer lets send next.
    unreserve(*c);
    LanConnectionStream stream(*c, limits_.ioTimeout, stopping_);
    const bool last = stopping_ || ++c->served >= kLanKeepAliveMax;
    bool closed = false;
    bool answered = false;
    bool sent = false;
    std::vector<std::function<void()>> afterAnswer;
    {
        struct Queue {
            std::vector<std::function<void()>>* previous;
            ~Queue() { tlsLanAfterAnswer = previous; }
        } queue{std::exchange(tlsLanAfterAnswer, &afterAnswer)};
        phase_trace::Scope trace(lanRequestPhases(), c->requestStart);
        answered = routes_->serveOne(stream, last, closed);
        c->idleSince = LanSteady::now();
        sent = !stream.readFailed() && stream.flush();
        phase_trace::mark(phase_trace::Phase::answer);
    }
    // Whatever became of the answer: a change the request committed still
    // goes to the polls.
    for (auto& fn : afterAnswer) fn();
    if (stream.readFailed()) return close(std::move(c));
    // The whole request goes, whatever of its body the routes read.
    c->in.erase(0, std::min(c->in.size(), std::max(stream.consumed(), c->requestEnd)));
    c->requestEnd = 0;
    if (!answered || !sent || closed || last) return close(std::move(c));
    handBack(std::move(c));
}

bool LanHttpTransport::reserve(Connection& c, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (bodyBytes_ + bytes > limits_.bodyBytes) return false;
    bodyBytes_ += bytes;
    c.reserved += bytes;
    return true;
}

void LanHttpTransport::unreserve(Connection& c) {
    if (c.reserved == 0) return;
    std::lock_guard lock(mutex_);
    bodyBytes_ -= c.reserved;
    c.reserved = 0;
}

LanAnswer LanHttpTransport::bodiesBusy() {
    LanAnswer a = lanTransportRefusal(503, "busy", "Serveur occupé, réessayez dans un instant");
    a.headers.emplace_back("Retry-After", "1");
    return a;
}

// The refusal goes out with "Connection: close"; the unread body would
// otherwise be taken for the next request. What the peer still sends is
// dropped on the reactor for a moment, so that closing with unread bytes
// does not reset the connection before the peer read the refusal.
void LanHttpTransport::refuseOnReactor(std::unique_ptr<Connection> c, const LanAnswer& answer) {
    unreserve(*c);
    // A refusal fits an empty socket buffer; a peer that leaves it full is gone.
    if (!lanTransportSendRefusal(*c, answer, std::chrono::milliseconds(0), stopping_)) return close(std::move(c));
    watch(std::move(c));
}

void LanHttpTransport::drain(std::unique_ptr<Connection> c) {
    char buffer[16384];
    const LanRecv r = lanTransportRecvAvailable(c->fd, buffer, [&](std::string_view piece) {
        c->drained += piece.size();
        return c->drained <= c->drainMax;
    });
    if (r != LanRecv::dry) return close(std::move(c));
    const int fd = c->fd;
    waiting_.emplace(fd, std::move(c));
}

bool LanHttpTransport::tryPark(std::unique_ptr<Connection>& c) {
    const std::size_t end = lanTransportHeadEnd(c->in, 0);
    LanRequest request;
    bool keepAlive = true;
    if (!lanTransportParkable(std::string_view(c->in).substr(0, end), request, keepAlive)) return false;
    request.peerAddress = c->peer;
    c->parkedHead = end;
    c->closeAfter = !keepAlive || ++c->served >= kLanKeepAliveMax;
    auto held = std::make_shared<std::unique_ptr<Connection>>(std::move(c));
    const bool parked = park_(request, [this, held](const LanAnswer& answer) {
        if (*held) answerParked(std::move(*held), answer);
    });
    if (!parked) {
        c = std::move(*held);
        --c->served;
    }
    return parked;
}

void LanHttpTransport::answerParked(std::unique_ptr<Connection> c, const LanAnswer& answer) {
    const auto keepAliveSeconds =
        std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.idleTimeout).count());
    LanParkedAnswers* batch = tlsLanParkedAnswers;
    if (batch && !stopping_) {
        const bool keepAlive = !c->closeAfter;
        if (batch->answer_ != &answer || batch->keepAlive_ != keepAlive || batch->bytes_.empty()) {
            batch->bytes_ = lanTransportAnswerText(answer, keepAlive, keepAliveSeconds);
            batch->answer_ = &answer;
            batch->keepAlive_ = keepAlive;
        }
        return sendParkedNow(std::move(c), batch->bytes_);
    }
    const std::string bytes = lanTransportAnswerText(answer, !c->closeAfter && !stopping_, keepAliveSeconds);
    // What the socket takes at once leaves from this thread, without waiting
    // for the reactor's turn: a change answering many held polls reaches
    // them as fast as they are written. The reactor only takes the
    // connections back, with whatever did not fit.
    if (!stopping_) return sendParkedNow(std::move(c), bytes);
    // Stopping: the reactor may be gone; what fits goes now.
    std::size_t sent = 0;
    lanTransportSend(c->fd, bytes, sent, std::chrono::milliseconds(0), stopping_);
    close(std::move(c));
}

// What the socket takes at once leaves from this thread; the connection goes
// back to the reactor, with whatever did not fit for it to write.
void LanHttpTransport::sendParkedNow(std::unique_ptr<Connection> c, std::string_view bytes) {
    std::size_t sent = 0;
    c->idleSince = LanSteady::now();
    if (!lanTransportSend(c->fd, bytes, sent, std::chrono::milliseconds(0), stopping_)) return close(std::move(c));
    if (sent == bytes.size()) {
        c->in.erase(0, c->parkedHead);
        c->parkedHead = 0;
        if (c->closeAfter) return close(std::move(c));
        if (LanParkedAnswers* batch = tlsLanParkedAnswers) {
            batch->back_.emplace_back(this, c.release());
            return;
        }
        return handBack(std::move(c));
    }
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // A wake already pending takes this one too.
            wake = answers_.empty() && returned_.empty() && resumed_.empty();
            answers_.emplace_back(std::move(c), std::string(bytes.substr(sent)));
            c.reset();
        }
    }
    if (c) return close(std::move(c));
    if (wake) wakeReactor();
}

// On the reactor's thread: what the socket takes at once goes now, the rest
// (a peer that stopped reading) on a worker.
void LanHttpTransport::sendParked(std::unique_ptr<Connection> c, std::string bytes) {
    std::size_t sent = 0;
    c->idleSince = LanSteady::now();
    if (!lanTransportSend(c->fd, bytes, sent, std::chrono::milliseconds(0), stopping_)) return close(std::move(c));
    c->in.erase(0, c->parkedHead);
    c->parkedHead = 0;
    const bool last = c->closeAfter || stopping_;
    if (sent == bytes.size()) {
        if (last) return close(std::move(c));
        return watch(std::move(c));
    }
    if (stopping_) return close(std::move(c));
    Connection* raw = c.release();
    requestPool_->enqueue([this, raw, bytes = std::move(bytes), sent, last]() mutable {
        std::unique_ptr<Connection> owned(raw);
        if (!lanTransportSend(owned->fd, bytes, sent, limits_.ioTimeout, stopping_) || last)
            return close(std::move(owned));
        handBack(std::move(owned));
    });
}

void LanHttpTransport::handBack(std::unique_ptr<Connection> c) { toReactor(returned_, std::move(c)); }

void LanHttpTransport::handBackAll(std::vector<std::unique_ptr<Connection>> cs) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            wake = answers_.empty() && returned_.empty() && resumed_.empty();
            for (auto& c : cs) returned_.push_back(std::move(c));
            cs.clear();
        }
    }
    for (auto& c : cs) close(std::move(c));
    if (wake) wakeReactor();
}

LanParkedAnswers::LanParkedAnswers() : outer_(tlsLanParkedAnswers) { tlsLanParkedAnswers = this; }

LanParkedAnswers::~LanParkedAnswers() {
    tlsLanParkedAnswers = outer_;
    // Each transport's connections together, in the order they were answered.
    for (std::size_t i = 0; i < back_.size();) {
        LanHttpTransport* transport = back_[i].first;
        std::vector<std::unique_ptr<LanHttpTransport::Connection>> mine;
        for (; i < back_.size() && back_[i].first == transport; ++i)
            mine.emplace_back(static_cast<LanHttpTransport::Connection*>(back_[i].second));
        transport->handBackAll(std::move(mine));
    }
}

void LanHttpTransport::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    ::close(c->fd);
    std::lock_guard lock(mutex_);
    bodyBytes_ -= c->reserved;
    --open_;
    if (const auto it = perPeer_.find(c->peer); it != perPeer_.end() && --it->second == 0) perPeer_.erase(it);
}

}  // namespace tavrin
