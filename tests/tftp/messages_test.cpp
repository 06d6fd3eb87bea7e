// TFTP packets, the read's receiving rules and SOCKS version 5 messages, bytes in and out.
#include <gtest/gtest.h>

#include "transports/tftp/socks_messages.h"
#include "transports/tftp/tftp_errors.h"
#include "transports/tftp/tftp_read_state.h"

namespace trelon::test {
namespace {

// A DATA packet: opcode 3, the block number big-endian, then size fill bytes; Data(2, 10) is 0, 3,
// 0, 2 followed by ten 0x5A.
TBytes Data(uint16_t block, size_t size, uint8_t fill = 0x5A) {
    TBytes p{0, 3, uint8_t(block >> 8), uint8_t(block)};
    p.insert(p.end(), size, fill);
    return p;
}

TBytes Text(const std::string& s) {
    return TBytes(s.begin(), s.end());
}

TEST(TftpPackets, RequestNamesAndPackets) {
    // The request name is '=' followed by two upper-case hex digits per byte; an empty request
    // gives '=' alone.
    EXPECT_EQ(RequestFileName(TBytes{1, 3, 0, 10}), "=0103000A");
    EXPECT_EQ(RequestFileName(TBytes{0xAB, 0x01}), "=AB01");
    EXPECT_EQ(RequestFileName(TBytes{}), "=");
    // A read request is opcode 1, the name, a zero, mode octet and a zero; an error packet is
    // opcode 5, a code, the text and a zero.
    TBytes rrq{0, 1, '=', 'A', 'B', 0, 'o', 'c', 't', 'e', 't', 0};
    EXPECT_EQ(TftpReadRequest("=AB"), rrq);
    EXPECT_EQ(TftpAck(0x0102), TBytes({0, 4, 1, 2}));
    EXPECT_EQ(TftpErrorPacket(0, "x"), TBytes({0, 5, 0, 0, 'x', 0}));
}

struct TPacketCase {
    const char* Name;
    TBytes Datagram;
    const char* Failure;  // nullptr: accepted
};

// Each datagram the read cannot take must fail with the expected text and nothing to send back:
// too short for a header, error text without a terminator, or another opcode.
TEST(TftpReadState, RefusesWhatIsNotData) {
    const TPacketCase cases[] = {
        {"short", {0, 3, 0}, "TFTP"},
        {"empty", {}, "TFTP"},
        {"error", {0, 5, 0, 1, 'n', 'o'}, "Error"},  // unterminated text
        {"ack", {0, 4, 0, 1}, "Unexpected exception"},
        {"request", {0, 1, 'a', 0, 'o', 0}, "Unexpected exception"},
    };
    for (const TPacketCase& c : cases) {
        TTftpReadState state;
        TTftpStep step = state.Accept(c.Datagram);
        ASSERT_TRUE(step.Failure) << c.Name;
        EXPECT_EQ(*step.Failure, c.Failure) << c.Name;
        EXPECT_TRUE(step.Send.empty()) << c.Name;
    }
}

// A repeat of a block is acknowledged again but not appended, and block 0 gets ack 0 without being
// taken; a 10-byte block 2 ends the file at 512 + 10 = 522 bytes, and a repeat after that reports
// Finished.
TEST(TftpReadState, RepeatsAreAcknowledgedAgainAndWrittenOnce) {
    TTftpReadState state;
    EXPECT_EQ(state.Accept(Data(1, 512, 1)).Send, TftpAck(1));
    TTftpStep repeat = state.Accept(Data(1, 512, 1));
    EXPECT_EQ(repeat.Send, TftpAck(1));
    EXPECT_FALSE(repeat.Advanced);
    TTftpStep zero = state.Accept(Data(0, 3, 9));  // block 0 is never a new block
    EXPECT_EQ(zero.Send, TftpAck(0));
    EXPECT_FALSE(zero.Advanced);
    TTftpStep last = state.Accept(Data(2, 10, 2));
    EXPECT_TRUE(last.Advanced);
    EXPECT_TRUE(state.LastReceived());
    ASSERT_EQ(state.File().size(), 522u);
    EXPECT_EQ(state.File()[511], 1);
    EXPECT_EQ(state.File()[512], 2);
    TTftpStep again = state.Accept(Data(2, 10, 2));
    EXPECT_EQ(again.Send, TftpAck(2));
    EXPECT_TRUE(again.Finished);
    EXPECT_EQ(state.File().size(), 522u);
}

// A 512-byte block cannot be the last, so a 512-byte file ends only with the empty block 2.
TEST(TftpReadState, AWholeBlockIsFollowedByAnEmptyLastBlock) {
    TTftpReadState state;
    state.Accept(Data(1, 512));
    EXPECT_FALSE(state.LastReceived());
    EXPECT_EQ(state.Accept(Data(2, 0)).Send, TftpAck(2));
    EXPECT_TRUE(state.LastReceived());
    EXPECT_EQ(state.File().size(), 512u);
}

// Block 3 right after block 1 skips block 2, so it is neither stored nor acknowledged.
TEST(TftpReadState, ABlockBeyondAGapIsNeitherWrittenNorAcknowledged) {
    TTftpReadState state;
    state.Accept(Data(1, 512));
    TTftpStep gap = state.Accept(Data(3, 5));
    EXPECT_TRUE(gap.Send.empty());
    EXPECT_FALSE(gap.Advanced);
    EXPECT_FALSE(state.LastReceived());
    EXPECT_EQ(state.File().size(), 512u);
}

// With a cap of 1024, two full blocks fill it exactly and one more byte fails; the reply is an
// error packet with code 0 carrying the failure text.
TEST(TftpReadState, AFileBeyondTheCapFailsWithAnErrorPacket) {
    TTftpReadState state(1024);
    state.Accept(Data(1, 512));
    state.Accept(Data(2, 512));
    TTftpStep over = state.Accept(Data(3, 1));
    ASSERT_TRUE(over.Failure);
    EXPECT_EQ(*over.Failure, "Answer larger than 1024 bytes");
    TBytes error{0, 5, 0, 0};
    TBytes text = Text(*over.Failure);
    error.insert(error.end(), text.begin(), text.end());
    error.push_back(0);
    EXPECT_EQ(over.Send, error);
    EXPECT_EQ(kMaxTftpTransfer, 65536u);
}

std::string SocksFailure(auto&& call) {
    try {
        call();
    } catch (const ESocksError& e) {
        return e.what();
    }
    return "<none>";
}

TEST(SocksMessages, GreetingAndMethodReplies) {
    // Version 5 offering two methods, 0 (no login) and 2 (user name and password); only those two
    // are taken from the reply.
    EXPECT_EQ(SocksGreeting(), TBytes({5, 2, 0, 2}));
    EXPECT_EQ(ParseMethodReply(TBytes{5, 0}), 0);
    EXPECT_EQ(ParseMethodReply(TBytes{5, 2}), 2);
    // An empty reply or one not starting with 5 is not version 5; a version byte alone is short;
    // any method but 0 or 2 is refused.
    const std::pair<TBytes, const char*> refused[] = {
        {{4, 0}, "Socks v5 reqired"},
        {{}, "Socks v5 reqired"},
        {{5}, "Bad data"},
        {{5, 0xFF}, "No acceptable methods"},
        {{5, 1}, "No acceptable methods"},
        {{5, 0x80}, "No acceptable methods"},
    };
    for (const auto& [reply, text] : refused)
        EXPECT_EQ(SocksFailure([&] { ParseMethodReply(reply); }), text) << int(reply.size());
}

TEST(SocksMessages, LoginIsRefusedBeyond255BytesWithoutQuotingIt) {
    // Version 1, then each string after its one-byte length, so 255 bytes is the longest: 1 + 1 +
    // 255 + 1 for a 255-byte user with an empty password.
    EXPECT_EQ(SocksLogin("ab", "xyz"), TBytes({1, 2, 'a', 'b', 3, 'x', 'y', 'z'}));
    EXPECT_EQ(SocksLogin(std::string(255, 'u'), "").size(), 1u + 1 + 255 + 1);
    const std::string secret(256, 's');
    std::string userText = SocksFailure([&] { SocksLogin(secret, "p"); });
    std::string passText = SocksFailure([&] { SocksLogin("u", secret); });
    EXPECT_NE(userText, "<none>");
    EXPECT_NE(passText, "<none>");
    // A refused 256-byte user or password must not appear in the error text, checked by the
    // absence of three s in a row.
    EXPECT_EQ(userText.find("sss"), std::string::npos);
    EXPECT_EQ(passText.find("sss"), std::string::npos);
    EXPECT_NO_THROW(ParseLoginReply(TBytes{1, 0}));
    // Status 0 passes and status 1 is a bad login; a reply without a status byte is short data.
    EXPECT_EQ(SocksFailure([] { ParseLoginReply(TBytes{1, 1}); }), "Bad username or password");
    EXPECT_EQ(SocksFailure([] { ParseLoginReply(TBytes{1}); }), "Bad data");
}

TEST(SocksMessages, AssociationRequestAndRelayHeader) {
    TSocksAddress ip{std::array<uint8_t, 4>{127, 0, 0, 1}, 0x1234};
    // UDP ASSOCIATE: version 5, command 3, reserved 0, address type 1, the four address bytes,
    // then the port big-endian (0x1234 as 0x12, 0x34).
    EXPECT_EQ(SocksUdpAssociate(ip), TBytes({5, 3, 0, 1, 127, 0, 0, 1, 0x12, 0x34}));
    TSocksAddress name{std::string("gw"), 69};
    // Two reserved zeros, fragment 0, type 3, the length-prefixed name and the port; a 256-byte
    // name cannot take a one-byte length.
    EXPECT_EQ(SocksRelayHeader(name), TBytes({0, 0, 0, 3, 2, 'g', 'w', 0, 69}));
    TSocksAddress longName{std::string(256, 'h'), 69};
    EXPECT_EQ(SocksFailure([&] { SocksRelayHeader(longName); }),
              "DOMAINNAME cannot be larger 255 bytes");
}

struct TReplyCase {
    const char* Name;
    TBytes Reply;
    const char* Failure;  // nullptr: the relay below
    TSocksAddress Relay;
};

// Reply code 0 yields the relay address; codes 1, 2, 6 and 8 have their own texts, and unassigned
// 9 means general failure. IPv6 and unknown types are refused, and replies too short for their
// address fail with empty text.
TEST(SocksMessages, RepliesByCodeAndAddressType) {
    const TSocksAddress ipRelay{std::array<uint8_t, 4>{10, 1, 2, 3}, 0x0405};
    const TReplyCase cases[] = {
        {"ipv4", {5, 0, 0, 1, 10, 1, 2, 3, 4, 5}, nullptr, ipRelay},
        {"name", {5, 0, 0, 3, 2, 'r', 'l', 0, 7}, nullptr, {std::string("rl"), 7}},
        {"ruleset", {5, 2, 0, 1, 0, 0, 0, 0, 0, 0}, "Connection not allowed by ruleset", {}},
        {"general", {5, 1, 0, 1, 0, 0, 0, 0, 0, 0}, "General SOCKS server failure", {}},
        {"ttl", {5, 6, 0, 1, 0, 0, 0, 0, 0, 0}, "TTL expired", {}},
        {"atyp text", {5, 8, 0, 1, 0, 0, 0, 0, 0, 0}, "Address type not supported", {}},
        {"unassigned", {5, 9, 0, 1, 0, 0, 0, 0, 0, 0}, "General SOCKS server failure", {}},
        {"ipv6", {5, 0, 0, 4, 0, 0}, "Address type not supported", {}},
        {"unknown type", {5, 0, 0, 7}, "Address type not supported", {}},
        {"short ipv4", {5, 0, 0, 1, 10, 1, 2, 3, 4}, "", {}},
        {"short name", {5, 0, 0, 3, 5, 'a', 'b'}, "", {}},
        {"header only", {5, 0, 0}, "", {}},
    };
    for (const TReplyCase& c : cases) {
        if (!c.Failure) {
            EXPECT_EQ(ParseSocksReply(c.Reply), c.Relay) << c.Name;
            EXPECT_EQ(SocksReplyLength(c.Reply), c.Reply.size()) << c.Name;
        } else {
            EXPECT_EQ(SocksFailure([&] { ParseSocksReply(c.Reply); }), c.Failure) << c.Name;
        }
    }
    // SocksReplyLength gives 0 while the length is unknown: a header without a type, or a name
    // without its length byte. Once known it is 4 + address + 2, such as 4 + 1 + 200 + 2 for a
    // 200-byte name, and just the 4 header bytes for IPv6.
    EXPECT_EQ(SocksReplyLength(TBytes{5, 0, 0}), 0u);
    EXPECT_EQ(SocksReplyLength(TBytes{5, 0, 0, 3}), 0u);
    EXPECT_EQ(SocksReplyLength(TBytes{5, 0, 0, 3, 200}), 4u + 1 + 200 + 2);
    EXPECT_EQ(SocksReplyLength(TBytes{5, 0, 0, 4}), 4u);
}

// The payload is whatever follows the source port in the relay header.
TEST(SocksMessages, RelayedDatagramsAreParsedByAddressType) {
    TBytes v4{0, 0, 0, 1, 127, 0, 0, 1, 0, 69, 0xAA, 0xBB};
    auto d = ParseRelayedDatagram(v4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Source, (TSocksAddress{std::array<uint8_t, 4>{127, 0, 0, 1}, 69}));
    EXPECT_EQ(TBytes(d->Payload.begin(), d->Payload.end()), TBytes({0xAA, 0xBB}));
    TBytes named{0, 0, 0, 3, 2, 'g', 'w', 0, 69, 0xCC};
    d = ParseRelayedDatagram(named);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Source, (TSocksAddress{std::string("gw"), 69}));
    EXPECT_EQ(d->Payload.size(), 1u);
    // Fragments, a set reserved field, truncated addresses and IPv6 sources give nothing rather
    // than a datagram.
    const TBytes dropped[] = {
        {0, 0, 1, 1, 127, 0, 0, 1, 0, 69, 0xAA},  // a fragment
        {1, 0, 0, 1, 127, 0, 0, 1, 0, 69, 0xAA},  // reserved field set
        {0, 0, 0, 1, 127, 0, 0, 1, 0},            // short for its type
        {0, 0, 0, 3, 9, 'g'},                     // short name
        {0, 0, 0, 4, 0, 0, 0, 0},                 // IPv6 is never the gateway here
        {0, 0},
    };
    for (const TBytes& b : dropped) EXPECT_FALSE(ParseRelayedDatagram(b)) << b.size();
}

TEST(SocksMessages, DottedAddresses) {
    EXPECT_EQ(DottedAddress({192, 168, 0, 7}), "192.168.0.7");
    EXPECT_EQ(ParseIPv4Literal("10.0.0.255"), (std::array<uint8_t, 4>{10, 0, 0, 255}));
    EXPECT_FALSE(ParseIPv4Literal("localhost"));
    EXPECT_FALSE(ParseIPv4Literal("1.2.3"));
    // A string holding a zero byte with more text after it must be refused.
    EXPECT_FALSE(ParseIPv4Literal(std::string("0.0.0.0\0x", 9)));
}

}  // namespace
}  // namespace trelon::test
