// Sockets on loopback at a port the system picks, for gateways, proxies and relays the
// tests play or start.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace trelon::test {

// A socket of the type (SOCK_STREAM, SOCK_DGRAM) bound to a free port on loopback, its port
// in *port; -1 when it cannot be bound.
inline int LoopbackSocket(int type, uint16_t* port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// A loopback port that was free a moment ago and that nothing holds now; 0 when none
// could be had.
inline uint16_t FreeLoopbackPort(int type) {
    uint16_t port = 0;
    int fd = LoopbackSocket(type, &port);
    if (fd < 0) return 0;
    close(fd);
    return port;
}

}  // namespace trelon::test
