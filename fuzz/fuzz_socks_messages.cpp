// Replies of a SOCKS version 5 proxy and datagrams from its relay. The first byte picks the
// message; the rest is the message. Whatever is accepted must encode back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "expect.h"
#include "transports/tftp/socks_messages.h"
#include "transports/tftp/tftp_errors.h"

using namespace trelon;
using fuzz::Expect;

namespace {

void CheckMethodReply(std::span<const uint8_t> b) {
    try {
        uint8_t m = ParseMethodReply(b);
        Expect(m == kSocksNoAuth || m == kSocksUserPass, "a method that was not offered");
        Expect(b[1] == m, "a method other than the one chosen");
    } catch (const ESocksError& e) {
        Expect(*e.what() != 0, "a refused method reply without a reason");
    }
}

void CheckLoginReply(std::span<const uint8_t> b) {
    try {
        ParseLoginReply(b);
        Expect(b.size() >= 2 && b[1] == 0, "a login accepted with a failure status");
    } catch (const ESocksError&) {
    }
}

void CheckCommandReply(std::span<const uint8_t> b) {
    // The length known from a part of the reply never changes once known.
    size_t whole = SocksReplyLength(b);
    for (size_t k = 0; k <= b.size(); ++k) {
        size_t n = SocksReplyLength(b.first(k));
        Expect(n == 0 || n >= 4, "a reply shorter than its head");
        Expect(n == 0 || n == whole, "a reply length that changes as bytes come");
    }
    if (whole == 0 || whole > b.size()) return;
    std::span<const uint8_t> reply = b.first(whole);
    try {
        TSocksAddress a = ParseSocksReply(reply);
        Expect(reply[1] == 0, "a failure code taken as success");
        TBytes encoded = EncodeSocksAddress(a);
        Expect(std::equal(encoded.begin(), encoded.end(), reply.begin() + 3, reply.end()),
               "a relay address that does not encode back to the reply");
    } catch (const ESocksError&) {
        bool known = reply[3] == kSocksAtypIPv4 || reply[3] == kSocksAtypDomain;
        Expect(reply[1] != 0 || !known, "a whole good reply refused");
    }
}

void CheckRelayed(std::span<const uint8_t> b) {
    std::optional<TRelayedDatagram> d = ParseRelayedDatagram(b);
    if (!d) return;
    Expect(d->Payload.data() + d->Payload.size() == b.data() + b.size(),
           "a payload that does not run to the end of the datagram");
    TBytes header = SocksRelayHeader(d->Source);
    Expect(header.size() + d->Payload.size() == b.size() &&
               std::equal(header.begin(), header.end(), b.begin()),
           "a relay header that does not encode back to the datagram");
}

void CheckLiteral(std::span<const uint8_t> b) {
    std::string text(b.begin(), b.end());
    // The host comes from a bus string, which cannot hold a NUL; the literal is read up to one.
    if (text.find('\0') != std::string::npos) return;
    if (auto ip = ParseIPv4Literal(text))
        Expect(DottedAddress(*ip) == text, "a dotted address that does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // An exact copy, so that a read past the message is caught.
    std::vector<uint8_t> message(data + 1, data + size);
    switch (data[0] % 5) {
        case 0:
            CheckMethodReply(message);
            break;
        case 1:
            CheckLoginReply(message);
            break;
        case 2:
            CheckCommandReply(message);
            break;
        case 3:
            CheckRelayed(message);
            break;
        default:
            CheckLiteral(message);
            break;
    }
    return 0;
}
