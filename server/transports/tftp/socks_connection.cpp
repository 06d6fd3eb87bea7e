#include "transports/tftp/socks_connection.h"

#include <chrono>

#include "transports/tftp/tftp_errors.h"

namespace trelon {

namespace {

size_t TwoBytes(std::span<const uint8_t>) {
    return 2;
}

}  // namespace

TSocksAddress TMySocksProxyConnection::Target() const {
    TSocksAddress a;
    if (auto ip = ParseIPv4Literal(TargetHost))
        a.Host = *ip;
    else
        a.Host = TargetHost;
    a.Port = TargetPort;
    return a;
}

TBytes TMySocksProxyConnection::RelayHeader() const {
    return SocksRelayHeader(Target());
}

void TMySocksProxyConnection::Connect() {
    if (Connected()) return;
    // Checked before anything goes out, so an impossible login is never half sent.
    SocksLogin(ProxyUser, ProxyPassword);
    TMyIdComponent::Connect();
    try {
        Negotiate();
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TMySocksProxyConnection::Negotiate() {
    Send(SocksGreeting());
    if (ParseMethodReply(ReadReply(TwoBytes)) == kSocksUserPass) {
        Send(SocksLogin(ProxyUser, ProxyPassword));
        ParseLoginReply(ReadReply(TwoBytes));
    }
    // The association names no client address (0.0.0.0:0): the relay then takes datagrams
    // from wherever this client sends them, as relays that check the source require.
    TSocksAddress any{std::array<uint8_t, 4>{0, 0, 0, 0}, 0};
    EncodeSocksAddress(Target());  // a name too long for the relay header fails here
    Send(SocksUdpAssociate(any));
    TSocksAddress relay = ParseSocksReply(ReadReply(SocksReplyLength));
    if (const auto* ip = std::get_if<std::array<uint8_t, 4>>(&relay.Host)) {
        // An unspecified relay address means the proxy's own.
        bool unspecified = *ip == std::array<uint8_t, 4>{0, 0, 0, 0};
        RelayHost = unspecified ? PeerHost : DottedAddress(*ip);
    } else {
        RelayHost = std::get<std::string>(relay.Host);
    }
    RelayPort = relay.Port;
}

TBytes TMySocksProxyConnection::ReadReply(size_t (*length)(std::span<const uint8_t>)) {
    using TClock = std::chrono::steady_clock;
    auto deadline = TClock::now() + std::chrono::milliseconds(ReadTimeout);
    TBytes reply;
    uint8_t buffer[512];
    for (;;) {
        size_t need = length(reply);
        if (need != 0 && reply.size() >= need) {
            reply.resize(need);
            return reply;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left.count() <= 0) throw EMySockError(TimeoutText());
        // Never more than the reply can still need, so nothing of a later message is taken.
        size_t room = need != 0 ? need - reply.size() : (reply.size() < 4 ? 4 - reply.size() : 2);
        int32_t n = Receive(std::span<uint8_t>(buffer, std::min(room, sizeof buffer)), true,
                            int32_t(left.count()));
        if (n <= 0 && PeerClosed()) return reply;
        reply.insert(reply.end(), buffer, buffer + n);
    }
}

}  // namespace trelon
