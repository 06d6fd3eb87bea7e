// A TFTP client that can only read, directly or through a SOCKS version 5 UDP relay.
#pragma once

#include "transports/tftp/socks_connection.h"
#include "transports/tftp/tftp_read_state.h"

namespace trelon {

class TMyTFTPClient : public TMyIdComponent {
  public:
    TMyTFTPClient();

    // Opens the UDP socket to the gateway, or through the proxy to its relay.
    void Connect() override;
    // Closes the UDP socket and the proxy connection.
    void Disconnect() override;
    // Reads the file of the name from the gateway; its bytes. Raises ETFTPError,
    // ESocksError or EMySockError.
    TBytes ReadFile(const std::string& name);

    // Ends every wait at once (from another thread).
    void Interrupt() { interrupt_.Raise(); }

    std::string Host = "localhost";
    uint16_t Port = 69;
    bool UseSocks = false;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
    // The addresses of Host and ProxyHost, looked up beforehand (looked up on Connect when
    // missing, but through the proxy Host's is only used to check where datagrams come from:
    // a name only the proxy knows is passed to it as it is).
    std::optional<TIPv4> HostAddress;
    std::optional<TIPv4> ProxyAddress;

  private:
    void SendPacket(const TBytes& packet);
    // The next datagram of the gateway, its relay header removed; nothing when none came
    // within timeoutMs. Relayed datagrams that are fragments, malformed or from another
    // source than the gateway are dropped.
    std::optional<TBytes> ReceivePacket(int32_t timeoutMs);

    TMySocksProxyConnection proxy_;
    TNetInterrupt interrupt_;
    std::optional<TIPv4> gateway_;  // through the relay: the gateway's address, if known here
};

}  // namespace trelon
