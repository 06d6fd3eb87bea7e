/*
 * Builds and parses the byte messages of a SOCKS 5 client: the greeting, the username/password
 * login, the UDP ASSOCIATE request and its reply, and the header that wraps each relayed datagram.
 * Builders return fresh byte vectors and raise ESocksError for a field too long for its length
 * byte. Parsers read spans and either raise ESocksError or return nothing when the bytes are short
 * or refuse. Addresses share one encoding in both directions: a type byte, then four IPv4 bytes or
 * a length byte and a name, then the port, high byte first.
 */
#include "transports/tftp/socks_messages.h"

#include <arpa/inet.h>

#include <cstring>

#include "transports/tftp/tftp_errors.h"

namespace trelon {

namespace {

constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kCommandUdpAssociate = 3;
constexpr uint8_t kNoAcceptableMethod = 0xFF;

// Indexed by reply code minus one, so code 1 gives the general failure and code 8 the unsupported
// address type.
const char* const kReplyTexts[] = {
    "General SOCKS server failure", "Connection not allowed by ruleset",
    "Network unreachable",          "Host unreachable",
    "Connection refused",           "TTL expired",
    "Command not supported",        "Address type not supported",
};

// Bytes of the address field of a type (after the type byte), the port excluded; 0 when the
// type has no length known from its first byte.
size_t AddressBytes(std::span<const uint8_t> from) {
    if (from.empty()) return 0;
    if (from[0] == kSocksAtypIPv4) return 4;
    // For a domain the count includes its length byte, so a name of 11 bytes gives 12.
    if (from[0] == kSocksAtypDomain) return from.size() > 1 ? 1 + size_t(from[1]) : 0;
    return 0;
}

// Reads the address that starts with its type byte at `at`; nothing when too short.
std::optional<TSocksAddress> AddressAt(std::span<const uint8_t> b, size_t at, size_t* end) {
    // The type byte and one more must be present before AddressBytes can read a domain length.
    if (b.size() < at + 2) return std::nullopt;
    size_t bytes = AddressBytes(b.subspan(at));
    // Needs the type byte, the address and two port bytes. An IPv4 address at offset 3 needs
    // 3+1+4+2 = 10 bytes.
    if (bytes == 0 || b.size() < at + 1 + bytes + 2) return std::nullopt;
    TSocksAddress a;
    if (b[at] == kSocksAtypIPv4) {
        std::array<uint8_t, 4> ip{b[at + 1], b[at + 2], b[at + 3], b[at + 4]};
        a.Host = ip;
    } else {
        // The name starts after the type and length bytes and runs up to the port.
        a.Host = std::string(b.begin() + long(at + 2), b.begin() + long(at + 1 + bytes));
    }
    size_t p = at + 1 + bytes;
    // The port is big-endian.
    a.Port = uint16_t((b[p] << 8) | b[p + 1]);
    *end = p + 2;
    return a;
}

}  // namespace

TBytes SocksGreeting() {
    // Version 5 with two methods offered: no authentication, and username/password.
    return {kSocksVersion, 2, kSocksNoAuth, kSocksUserPass};
}

uint8_t ParseMethodReply(std::span<const uint8_t> reply) {
    // An empty reply or another version is rejected before the method byte is read.
    if (reply.empty() || reply[0] != kSocksVersion) throw ESocksError("Socks v5 reqired");
    if (reply.size() < 2) throw ESocksError("Bad data");
    // Only the two methods offered may be chosen; any other is as good as none.
    if (reply[1] == kNoAcceptableMethod || (reply[1] != kSocksNoAuth && reply[1] != kSocksUserPass))
        throw ESocksError("No acceptable methods");
    return reply[1];
}

TBytes SocksLogin(const std::string& user, const std::string& password) {
    if (user.size() > 255) throw ESocksError("Proxy user name longer than 255 bytes");
    if (password.size() > 255) throw ESocksError("Proxy password longer than 255 bytes");
    // Version 1 of the login subnegotiation, then the user and password, each with a length
    // prefix. For example, user "ab" and password "" give 1, 2, 'a', 'b', 0.
    TBytes out{1, uint8_t(user.size())};
    out.insert(out.end(), user.begin(), user.end());
    out.push_back(uint8_t(password.size()));
    out.insert(out.end(), password.begin(), password.end());
    return out;
}

void ParseLoginReply(std::span<const uint8_t> reply) {
    if (reply.size() < 2) throw ESocksError("Bad data");
    // The version byte of the reply is not checked; any nonzero status means the proxy refused.
    if (reply[1] != 0) throw ESocksError("Bad username or password");
}

TBytes EncodeSocksAddress(const TSocksAddress& address) {
    TBytes out;
    // Room for the largest form: type, length, 255 name bytes and the port.
    out.reserve(1 + 1 + 255 + 2);
    if (const auto* ip = std::get_if<std::array<uint8_t, 4>>(&address.Host)) {
        out.push_back(kSocksAtypIPv4);
        out.insert(out.end(), ip->begin(), ip->end());
    } else {
        const std::string& name = std::get<std::string>(address.Host);
        // A length byte holds at most 255.
        if (name.size() > 255) throw ESocksError("DOMAINNAME cannot be larger 255 bytes");
        out.push_back(kSocksAtypDomain);
        out.push_back(uint8_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    out.push_back(uint8_t(address.Port >> 8));
    out.push_back(uint8_t(address.Port & 0xFF));
    return out;
}

TBytes SocksUdpAssociate(const TSocksAddress& address) {
    // Version, command and a reserved zero, then the client address.
    TBytes out{kSocksVersion, kCommandUdpAssociate, 0};
    TBytes a = EncodeSocksAddress(address);
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

size_t SocksReplyLength(std::span<const uint8_t> head) {
    // 0 means not enough has been read to know the length. An unknown address type gives 4, only
    // the fixed head, so the reader stops there and ParseSocksReply rejects the type.
    if (head.size() < 4) return 0;
    if (head[3] != kSocksAtypIPv4 && head[3] != kSocksAtypDomain) return 4;
    size_t bytes = AddressBytes(head.subspan(3));
    // An IPv4 reply needs 3+1+4+2 = 10 bytes; a 9-byte domain needs 3+1+10+2 = 16.
    return bytes == 0 ? 0 : 3 + 1 + bytes + 2;
}

TSocksAddress ParseSocksReply(std::span<const uint8_t> reply) {
    // A reply shorter than the fixed head is rejected with an empty reason.
    if (reply.size() < 4) throw ESocksError("");
    uint8_t code = reply[1];
    if (code != 0) {
        // Codes beyond 8 are unassigned: a failure all the same, never a success.
        throw ESocksError(code <= 8 ? kReplyTexts[code - 1] : kReplyTexts[0]);
    }
    if (reply[3] != kSocksAtypIPv4 && reply[3] != kSocksAtypDomain)
        throw ESocksError("Address type not supported");
    size_t end = 0;
    // The bound address starts at offset 3 with its type byte, and any bytes after the port are
    // ignored.
    std::optional<TSocksAddress> a = AddressAt(reply, 3, &end);
    if (!a) throw ESocksError("");
    return *a;
}

TBytes SocksRelayHeader(const TSocksAddress& target) {
    // Two reserved zero bytes and fragment number 0, which marks an unfragmented datagram.
    TBytes out{0, 0, 0};
    TBytes a = EncodeSocksAddress(target);
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

std::optional<TRelayedDatagram> ParseRelayedDatagram(std::span<const uint8_t> datagram) {
    // A nonzero fragment number is refused along with bad reserved bytes, so fragmented datagrams
    // are dropped.
    if (datagram.size() < 4 || datagram[0] != 0 || datagram[1] != 0 || datagram[2] != 0)
        return std::nullopt;
    size_t end = 0;
    std::optional<TSocksAddress> a = AddressAt(datagram, 3, &end);
    if (!a) return std::nullopt;
    // The payload is everything after the port, a view into the datagram that is valid only as
    // long as its bytes are.
    return TRelayedDatagram{*a, datagram.subspan(end)};
}

std::string DottedAddress(const std::array<uint8_t, 4>& bytes) {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

std::optional<std::array<uint8_t, 4>> ParseIPv4Literal(const std::string& text) {
    in_addr a{};
    // inet_pton reads up to the first NUL: a text with one inside is not an address.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // inet_pton for AF_INET accepts only the four-part dotted decimal form, so "10.1" is not taken
    // as a literal.
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    std::array<uint8_t, 4> out;
    // s_addr is already in network order, so the bytes are copied as they are.
    std::memcpy(out.data(), &a.s_addr, 4);
    return out;
}

}  // namespace trelon
