/*
 * Opens a non-blocking TCP or UDP socket to one peer and does every wait through poll. The poll
 * also watches a TNetInterrupt's eventfd, so raising it ends any wait with TSilentAbort. Connect
 * uses the stored address or resolves the host, then takes the TCP or UDP path; a failure there
 * closes the socket before rethrowing. Send and Receive retry on EINTR and EAGAIN within deadlines
 * taken from steady_clock, and each socket failure is raised as EMySockError naming the peer and
 * the errno text.
 */
#include "transports/tftp/id_component.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/worker_thread.h"
#include "transports/tftp/tftp_errors.h"

namespace trelon {

// A failed eventfd leaves fd_ at -1; Raise then does nothing, and poll ignores the negative
// descriptor.
TNetInterrupt::TNetInterrupt() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TNetInterrupt::~TNetInterrupt() {
    if (fd_ >= 0) close(fd_);
}

void TNetInterrupt::Raise() {
    uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes its descriptor readable for every poll that
    // watches it.
    if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}

sockaddr_in ResolveIPv4(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // Only the first IPv4 result is used, and rc carries the getaddrinfo error code for
    // gai_strerror.
    if (rc != 0 || !found) throw EMySockError("Cannot resolve " + host + ": " + gai_strerror(rc));
    sockaddr_in a{};
    std::memcpy(&a, found->ai_addr, sizeof a);
    freeaddrinfo(found);
    // getaddrinfo was given no service, so the port is set here in network order.
    a.sin_port = htons(port);
    return a;
}

TMyIdComponent::~TMyIdComponent() {
    if (fd_ >= 0) close(fd_);
}

void TMyIdComponent::Connect() {
    // An open socket is kept as it is, so a second Connect changes nothing.
    if (fd_ >= 0) return;
    // Cleared so that a TCP close seen on the last connection is not reported on this one.
    peerClosed_ = false;
    sockaddr_in peer{};
    if (PeerAddress) {
        peer.sin_family = AF_INET;
        std::memcpy(&peer.sin_addr.s_addr, PeerAddress->data(), PeerAddress->size());
        peer.sin_port = htons(PeerPort);
    } else {
        peer = ResolveIPv4(PeerHost, PeerPort);
    }
    try {
        if (kind_ == TKind::Tcp)
            ConnectTcp(peer);
        else
            ConnectUdp(peer);
    } catch (...) {
        // Closes a half-made socket, so Connected() stays false and the next Connect starts over.
        Disconnect();
        throw;
    }
}

void TMyIdComponent::ConnectTcp(const sockaddr_in& peer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) Fail("socket", errno);
    // A non-blocking connect normally fails with EINPROGRESS; an immediate success ends here.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return;
    if (errno != EINPROGRESS) Fail("connect", errno);
    // Bounded by the read timeout, not by the system's minutes of connection attempts.
    if (!WaitReady(POLLOUT, ReadTimeout))
        throw EMySockError("Connect timeout to " + PeerHost + ":" + std::to_string(PeerPort));
    int error = 0;
    socklen_t len = sizeof error;
    // Once the socket turns writable, the outcome of the pending connect is read from SO_ERROR.
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0) Fail("connect", error);
}

void TMyIdComponent::ConnectUdp(const sockaddr_in& peer) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) Fail("socket", errno);
    // Without a LocalPort, the system picks the local port at connect.
    if (LocalPort != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(LocalPort);
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            Fail("bind", errno);
    }
    // A connected UDP socket sends to the peer by default and receives only the peer's datagrams.
    // ICMP errors then come back as errors of recv.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        Fail("connect", errno);
}

void TMyIdComponent::Disconnect() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void TMyIdComponent::Fail(const std::string& what, int error) {
    throw EMySockError(what + " " + PeerHost + ":" + std::to_string(PeerPort) + ": " +
                       std::strerror(error));
}

std::string TMyIdComponent::TimeoutText() const {
    return "Read timeout from " + PeerHost + ":" + std::to_string(PeerPort);
}

bool TMyIdComponent::WaitReady(short events, int32_t timeoutMs) {
    // Slot 1 is the interrupt; -1 makes poll skip it when none is set.
    pollfd fds[2] = {{fd_, events, 0}, {interrupt_ ? interrupt_->Fd() : -1, POLLIN, 0}};
    // The deadline is fixed once, so EINTR retries do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative remaining time is clamped to 0, which makes poll only check and return at
        // once.
        int rc = poll(fds, 2, int(std::max<int64_t>(left.count(), 0)));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) Fail("poll", errno);
        // The interrupt wins even when the socket is ready at the same moment.
        if (fds[1].revents != 0) throw TSilentAbort();
        // An error condition counts as ready: the call that follows reports it.
        return rc > 0;
    }
}

void TMyIdComponent::Send(std::span<const uint8_t> bytes) {
    if (fd_ < 0) throw EMySockError("Not connected");
    size_t sent = 0;
    do {
        // MSG_NOSIGNAL turns a write to a closed TCP connection into EPIPE instead of SIGPIPE. A
        // partial send loops for the rest.
        ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each blocked attempt waits up to ReadTimeout anew, so the whole send can take longer
            // than one ReadTimeout.
            if (!WaitReady(POLLOUT, ReadTimeout)) Fail("send", ETIMEDOUT);
            continue;
        }
        if (n < 0) Fail("send", errno);
        sent += size_t(n);
    } while (sent < bytes.size());
}

int32_t TMyIdComponent::Receive(std::span<uint8_t> buffer, bool raiseOnTimeout, int32_t timeoutMs) {
    if (fd_ < 0) throw EMySockError("Not connected");
    using TClock = std::chrono::steady_clock;
    // A negative timeout counts as 0, which means one check for data already waiting.
    auto deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        // The remaining time is recomputed each round, so an empty wake-up does not restart the
        // full timeout.
        if (!WaitReady(POLLIN, int32_t(std::max<int64_t>(left.count(), 0)))) {
            if (raiseOnTimeout) throw EMySockError(TimeoutText());
            return 0;
        }
        ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        // Readable with nothing to take (a datagram dropped by its checksum): wait on.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // A pending socket error (ECONNREFUSED from an ICMP answer) ends the read at once
        // instead of waking poll() again and again.
        if (n < 0) Fail("recv", errno);
        // On UDP a 0 is an empty datagram, not a close, so only TCP sets peerClosed_.
        if (n == 0 && kind_ == TKind::Tcp) peerClosed_ = true;
        return int32_t(n);
    }
}

}  // namespace trelon
