#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "loopback_port.h"

namespace tavrin::testing {

// A UDP port free on 127.0.0.1 at this moment.
inline int freeUdpPort() { return freeLoopbackPort(SOCK_DGRAM); }

// One datagram to 127.0.0.1 at this port.
inline void sendUdpDatagram(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

}  // namespace tavrin::testing
