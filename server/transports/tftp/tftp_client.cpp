#include "transports/tftp/tftp_client.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "transports/tftp/tftp_errors.h"

namespace trelon {

namespace {

using TClock = std::chrono::steady_clock;

// A data block and its header; a larger datagram is cut to this.
constexpr size_t kReceiveLength = 4 + kTftpBlockSize;
// How long a repeat of the last block is waited for, at most.
constexpr int32_t kAfterLastWait = 500;

// The relay names where a datagram came from: it must be the gateway's port, and its
// address when this side can resolve the gateway's name (a name only the proxy knows
// cannot be checked here).
bool FromGateway(const TSocksAddress& source, const std::optional<TIPv4>& gateway, uint16_t port) {
    const auto* ip = std::get_if<TIPv4>(&source.Host);
    if (!ip || source.Port != port) return false;
    return !gateway || *ip == *gateway;
}

}  // namespace

TMyTFTPClient::TMyTFTPClient() : TMyIdComponent(TKind::Udp) {
    SetInterrupt(&interrupt_);
    proxy_.SetInterrupt(&interrupt_);
}

void TMyTFTPClient::Connect() {
    try {
        gateway_.reset();
        if (UseSocks) {
            proxy_.PeerHost = ProxyHost;
            proxy_.PeerAddress = ProxyAddress;
            proxy_.PeerPort = ProxyPort;
            proxy_.TargetHost = Host;
            proxy_.TargetPort = Port;
            proxy_.ReadTimeout = ReadTimeout;
            proxy_.ProxyUser = ProxyUser;
            proxy_.ProxyPassword = ProxyPassword;
            proxy_.Connect();
            PeerHost = proxy_.RelayHost;
            // Relays answer with an address; one named by name is looked up now.
            PeerAddress = ParseIPv4Literal(proxy_.RelayHost);
            PeerPort = proxy_.RelayPort;
            gateway_ = HostAddress;
        } else {
            PeerHost = Host;
            PeerAddress = HostAddress;
            PeerPort = Port;
        }
        TMyIdComponent::Connect();
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TMyTFTPClient::Disconnect() {
    TMyIdComponent::Disconnect();
    proxy_.Disconnect();
}

void TMyTFTPClient::SendPacket(const TBytes& packet) {
    if (!UseSocks) {
        Send(packet);
        return;
    }
    TBytes datagram = proxy_.RelayHeader();
    datagram.insert(datagram.end(), packet.begin(), packet.end());
    Send(datagram);
}

std::optional<TBytes> TMyTFTPClient::ReceivePacket(int32_t timeoutMs) {
    auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    // Room for the largest relay header in front of a block.
    uint8_t buffer[kReceiveLength + 262];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left.count() <= 0) return std::nullopt;
        int32_t n = Receive(buffer, false, int32_t(left.count()));
        if (n <= 0) continue;  // an empty datagram is no packet; the deadline stands
        std::span<const uint8_t> got(buffer, size_t(n));
        if (UseSocks) {
            std::optional<TRelayedDatagram> d = ParseRelayedDatagram(got);
            if (!d || !FromGateway(d->Source, gateway_, Port)) continue;
            got = d->Payload;
        }
        got = got.first(std::min(got.size(), kReceiveLength));
        return TBytes(got.begin(), got.end());
    }
}

TBytes TMyTFTPClient::ReadFile(const std::string& name) {
    TTftpReadState state;
    SendPacket(TftpReadRequest(name));
    for (;;) {
        // Only a new block earns a new wait, so repeats and strangers cannot hold the read.
        int32_t wait = state.LastReceived() ? std::min(kAfterLastWait, ReadTimeout) : ReadTimeout;
        auto deadline = TClock::now() + std::chrono::milliseconds(wait);
        TTftpStep step;
        do {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
            std::optional<TBytes> packet =
                ReceivePacket(int32_t(std::max<int64_t>(left.count(), 0)));
            if (!packet) {
                if (state.LastReceived()) return state.File();
                throw ETFTPError("TFTP timeout");
            }
            step = state.Accept(*packet);
            if (!step.Send.empty()) SendPacket(step.Send);
            if (step.Failure) throw ETFTPError(*step.Failure);
            if (step.Finished) return state.File();
        } while (!step.Advanced);
    }
}

}  // namespace trelon
