#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

// What one request body may be. A keyed operation carries one user action,
// a few lists at most; a collection document (machines only) carries a
// whole collection; a memory document is a session lock of a few fields.
inline constexpr std::size_t kLanOperationBodyMax = 4u * 1024u * 1024u;
inline constexpr std::size_t kLanDocumentBodyMax = 256u * 1024u * 1024u;
inline constexpr std::size_t kLanSmallBodyMax = 64u * 1024u;
// Arrays and objects nested deeper than this are no data of ours: every
// copy or dump of a value recurses once per level, on a worker's stack.
inline constexpr std::size_t kLanJsonDepthMax = 64;

// Follows the nesting of JSON text as it arrives, in pieces of any size,
// without parsing it: a body too deep is refused before it is decoded.
class LanJsonDepthScanner {
public:
    explicit LanJsonDepthScanner(std::size_t limit = kLanJsonDepthMax) : limit_(limit) {}
    // False once the text went deeper than the limit.
    bool feed(std::string_view piece) {
        for (const char ch : piece) {
            if (inString_) {
                if (escaped_) escaped_ = false;
                else if (ch == '\\') escaped_ = true;
                else if (ch == '"') inString_ = false;
            } else if (ch == '"') {
                inString_ = true;
            } else if (ch == '[' || ch == '{') {
                if (++depth_ > limit_) tooDeep_ = true;
            } else if ((ch == ']' || ch == '}') && depth_ > 0) {
                --depth_;
            }
            if (tooDeep_) return false;
        }
        return true;
    }
    bool tooDeep() const { return tooDeep_; }

private:
    std::size_t limit_;
    std::size_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool tooDeep_ = false;
};

// Whether a decoded value nests no deeper than limit, looked at without
// recursion (a value built in memory may be as deep as it likes).
template <typename JsonValue>
bool lanJsonDepthWithin(const JsonValue& value, std::size_t limit = kLanJsonDepthMax) {
    std::vector<std::pair<const JsonValue*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        if (!at->is_structured()) continue;
        if (depth + 1 > limit) return false;
        for (const auto& inner : *at)
            if (inner.is_structured()) pending.emplace_back(&inner, depth + 1);
    }
    return true;
}

// What one peer, and all of them together, may hold of the LAN server.
// Connections waiting between requests or for the rest of their headers or
// body cost a socket and no thread; at the bound on connections the one
// idle the longest is closed to admit a new one; a held long-poll costs a thread of its own
// pool, never one of the workers that answer requests.
struct LanConnectionLimits {
    // Far above a client machine's connections (one long-poll, a few kept
    // alive): a device that opens more is refused at the accept.
    std::size_t connectionsPerPeer = 64;
    std::size_t connections = 4096;
    // Held long-polls: beyond these a poll is answered 503 at once.
    std::size_t heldPollsPerPeer = 16;
    std::size_t heldPolls = 1024;
    // From a request's first byte to the end of its headers.
    std::chrono::milliseconds headerDeadline{5000};
    // A kept-alive connection with no request is closed after this.
    std::chrono::milliseconds idleTimeout{10000};
    // Each wait for more of a body, or for the peer to take more of an answer.
    std::chrono::milliseconds ioTimeout{5000};
    // A whole request, headers and body, from its first byte: this much,
    // plus the time its declared body takes at the slowest rate allowed.
    // Beyond it the connection is closed, however steadily bytes trickle.
    std::chrono::milliseconds requestDeadline{30000};
    std::size_t minimumBodyBytesPerSecond = 64u * 1024u;
    // Workers answering requests; 0: sized for the machine.
    std::size_t requestWorkers = 0;
    // Requests of one peer on a worker at once (their bodies are all in);
    // the peer's next ones wait, holding no worker. 0: a quarter of the
    // workers (at least one), so that one device never holds them all.
    std::size_t requestsPerPeer = 0;
    // Password checks (a costly hash each) run on their own threads, never
    // on the workers; beyond this many waiting, a request is answered 503.
    std::size_t credentialWorkers = 2;
    std::size_t credentialQueue = 32;
    // The bytes of the bodies being read, or read and waiting for their
    // worker, all together: room for a machine's largest document and many
    // operations; a body beyond it is answered 503.
    std::size_t bodyBytes = 512u * 1024u * 1024u;
};

}  // namespace tavrin
