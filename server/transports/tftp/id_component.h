// A socket holder: one TCP or UDP socket fixed to its peer, with a timed receive. Every wait
// also ends when the owner's interrupt is raised (the transport is shutting down).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "transports/tftp/host_names.h"

namespace trelon {

// An event descriptor that ends every wait of the sockets that watch it.
class TNetInterrupt {
  public:
    TNetInterrupt();
    ~TNetInterrupt();
    TNetInterrupt(const TNetInterrupt&) = delete;
    TNetInterrupt& operator=(const TNetInterrupt&) = delete;
    void Raise();
    int Fd() const { return fd_; }

  private:
    int fd_;
};

// The IPv4 address of a host name or literal; throws EMySockError when there is none.
sockaddr_in ResolveIPv4(const std::string& host, uint16_t port);

class TMyIdComponent {
  public:
    enum class TKind { Tcp, Udp };

    explicit TMyIdComponent(TKind kind) : kind_(kind) {}
    virtual ~TMyIdComponent();
    TMyIdComponent(const TMyIdComponent&) = delete;
    TMyIdComponent& operator=(const TMyIdComponent&) = delete;

    // Opens the socket to PeerHost:PeerPort (a TCP connection within ReadTimeout; a UDP
    // socket bound to LocalPort and connected, so only the peer's datagrams come in), at
    // PeerAddress when given, else PeerHost looked up now. Does nothing when the socket is
    // open already.
    virtual void Connect();
    virtual void Disconnect();
    bool Connected() const { return fd_ >= 0; }

    // Sends all bytes (one datagram on UDP); never raises SIGPIPE.
    void Send(std::span<const uint8_t> bytes);
    // Waits at most timeoutMs for the socket to become readable, then takes one datagram or
    // the bytes available (up to the buffer's size) and returns their number. On time-out 0,
    // or EMySockError "Read timeout from host:port" when raiseOnTimeout. A TCP peer that
    // closed gives 0 with PeerClosed() true. Socket errors (an ICMP refusal on UDP) raise.
    int32_t Receive(std::span<uint8_t> buffer, bool raiseOnTimeout, int32_t timeoutMs);
    bool PeerClosed() const { return peerClosed_; }
    std::string TimeoutText() const;

    void SetInterrupt(const TNetInterrupt* interrupt) { interrupt_ = interrupt; }

    std::string PeerHost;
    std::optional<TIPv4> PeerAddress;  // PeerHost's, looked up beforehand
    uint16_t PeerPort = 0;
    uint16_t LocalPort = 0;  // 0: any
    int32_t ReadTimeout = 500;

  protected:
    // Waits until fd is ready for events within timeoutMs; false on time-out. Raises
    // TSilentAbort when the interrupt is raised.
    bool WaitReady(short events, int32_t timeoutMs);

  private:
    void ConnectTcp(const sockaddr_in& peer);
    void ConnectUdp(const sockaddr_in& peer);
    [[noreturn]] void Fail(const std::string& what, int error);

    const TKind kind_;
    int fd_ = -1;
    bool peerClosed_ = false;
    const TNetInterrupt* interrupt_ = nullptr;
};

}  // namespace trelon
