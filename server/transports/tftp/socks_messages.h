// SOCKS version 5 messages of a UDP association with optional user name and password
// login, bytes in and bytes out, with no I/O. Replies are checked by these functions once
// they are whole; *ReplyLength says how many bytes make a reply whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "transports/tftp/tftp_packets.h"

namespace trelon {

inline constexpr uint8_t kSocksNoAuth = 0;
inline constexpr uint8_t kSocksUserPass = 2;
inline constexpr uint8_t kSocksAtypIPv4 = 1;
inline constexpr uint8_t kSocksAtypDomain = 3;
inline constexpr uint8_t kSocksAtypIPv6 = 4;

// An address as SOCKS carries it: four IPv4 bytes or a host name.
struct TSocksAddress {
    std::variant<std::array<uint8_t, 4>, std::string> Host;
    uint16_t Port = 0;
    bool operator==(const TSocksAddress&) const = default;
};

// 5, 2, 0, 2: no authentication or user name and password.
TBytes SocksGreeting();
// The method the proxy chose (0 or 2); throws ESocksError otherwise.
uint8_t ParseMethodReply(std::span<const uint8_t> reply);

// 1, user length, user, password length, password; throws ESocksError when either is longer
// than 255 bytes (the text names neither).
TBytes SocksLogin(const std::string& user, const std::string& password);
// Throws ESocksError unless the login was accepted.
void ParseLoginReply(std::span<const uint8_t> reply);

// The address and port in wire form (type, address, port high first); throws ESocksError for
// a host name longer than 255 bytes.
TBytes EncodeSocksAddress(const TSocksAddress& address);
// 5, 3, 0 and the address.
TBytes SocksUdpAssociate(const TSocksAddress& address);

// Bytes needed for the whole reply to a request, from what has come so far: 0 when that is
// not yet known. A type other than 1 or 3 needs only the first four bytes (it is refused).
size_t SocksReplyLength(std::span<const uint8_t> head);
// The relay's address from a whole reply; throws ESocksError for a failure code or an
// address type other than 1 and 3.
TSocksAddress ParseSocksReply(std::span<const uint8_t> reply);

// 0, 0, 0 and the address: the header of every datagram sent to the relay.
TBytes SocksRelayHeader(const TSocksAddress& target);

struct TRelayedDatagram {
    TSocksAddress Source;
    std::span<const uint8_t> Payload;
};
// A datagram from the relay, its header parsed by address type. Nothing for one that must
// be dropped: too short for its header, a fragment (FRAG not 0) or a reserved field not 0.
std::optional<TRelayedDatagram> ParseRelayedDatagram(std::span<const uint8_t> datagram);

// "1.2.3.4".
std::string DottedAddress(const std::array<uint8_t, 4>& bytes);
// The four bytes of a dotted IPv4 literal; nothing for any other text.
std::optional<std::array<uint8_t, 4>> ParseIPv4Literal(const std::string& text);

}  // namespace trelon
