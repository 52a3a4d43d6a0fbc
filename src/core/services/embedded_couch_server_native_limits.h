#pragma once

#include <chrono>
#include <cstddef>

namespace tavrin {

// What one peer, and all of them together, may hold of the LAN server.
// Connections waiting between requests or for the rest of their headers
// cost a socket and no thread; a held long-poll costs a thread of its own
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
    // Requests of one peer in service at once (a body being read counts);
    // the peer's next ones wait, holding no worker. 0: a quarter of the
    // workers (at least one), so that one device never holds them all.
    std::size_t requestsPerPeer = 0;
};

}  // namespace tavrin
