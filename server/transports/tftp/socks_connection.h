// The SOCKS version 5 client: a TCP connection to the proxy that logs in when asked and
// holds a UDP association open for as long as it stays connected.
#pragma once

#include "transports/tftp/id_component.h"
#include "transports/tftp/socks_messages.h"

namespace trelon {

class TMySocksProxyConnection : public TMyIdComponent {
  public:
    TMySocksProxyConnection() : TMyIdComponent(TKind::Tcp) {}

    // Connects to the proxy (PeerHost:PeerPort), logs in when the proxy chooses it and asks
    // for a UDP association; RelayHost and RelayPort then name the relay. Does nothing when
    // connected already. Raises ESocksError or EMySockError.
    void Connect() override;

    // The header of every datagram to the relay: 0, 0, 0 and the target.
    TBytes RelayHeader() const;
    // The target as the relay names it in the header of the datagrams it passes on.
    TSocksAddress Target() const;

    std::string TargetHost;
    uint16_t TargetPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;

    std::string RelayHost;
    uint16_t RelayPort = 0;

  private:
    void Negotiate();
    // Reads one reply whole: as many bytes as length() asks for once it knows, within the
    // read timeout; fewer when the proxy closes the connection.
    TBytes ReadReply(size_t (*length)(std::span<const uint8_t>));
};

}  // namespace trelon
