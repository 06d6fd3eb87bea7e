// The TFTP transport against the loopback gateway: the request in the file name, the answer
// in the file, and each way the gateway can misbehave.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "log_text.h"
#include "loopback_socket.h"
#include "tftp_fixture.h"
#include "tftp_gateway.h"

namespace trelon::test {
namespace {

using sim::TGatewayKnobs;
using sim::TTftpGateway;

// Bytes that change with position and, through i / 256, differ between blocks, so a block written
// twice or out of place breaks the comparison; byte 300 is 300 * 7 + 1 = 2101, kept as 2101 mod
// 256 = 53.
TBytes Pattern(size_t count) {
    TBytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = uint8_t(i * 7 + i / 256);
    return b;
}

// Default knobs with the one flag named by the member pointer set true; With(&TGatewayKnobs::Drop)
// sets only Drop.
TGatewayKnobs With(bool TGatewayKnobs::*knob) {
    TGatewayKnobs k;
    k.*knob = true;
    return k;
}

// A gateway answer that ignores the request and always sends the same file.
TTftpGateway::TAnswerFn Answer(TBytes bytes) {
    return [bytes](const TBytes&) { return bytes; };
}

TEST_F(TftpTest, TheRequestTravelsInTheFileNameAndTheFileIsTheAnswer) {
    TTftpGateway gateway;
    int32_t id = Factory().GetTransport(TftpProps(Direct(gateway.Port())));
    ASSERT_NE(id, kNoID);
    EXPECT_EQ(Exchange(id, {1, 3, 0, 10}), TBytes({1, 3, 0, 10}));
    EXPECT_EQ(Exchange(id, {0xAB, 0x01}), TBytes({0xAB, 0x01}));
    // Each request becomes a file name of '=' followed by its bytes in upper-case hex, in the
    // order sent.
    EXPECT_EQ(gateway.Names(), (std::vector<std::string>{"=0103000A", "=AB01"}));
}

struct TKnobCase {
    const char* Name;
    TGatewayKnobs Knobs;
    size_t FileSize;
    const char* Failure;  // nullptr: the first 600 bytes of the file are the answer
};

void PrintTo(const TKnobCase& c, std::ostream* out) {
    *out << c.Name;
}

class GatewayKnobTest : public TftpTest, public ::testing::WithParamInterface<TKnobCase> {};

TEST_P(GatewayKnobTest, TheExchangeEndsAsTheGatewayBehaves) {
    const TKnobCase& c = GetParam();
    const TBytes file = Pattern(c.FileSize);
    TGatewayKnobs knobs = c.Knobs;
    // Where every block must arrive, no block is sent again within the test: a late
    // acknowledgement on a loaded machine cannot add a resend and its acknowledgement.
    if (!c.Failure) knobs.AckWaitMs = 120'000;
    TTftpGateway gateway(knobs, Answer(file));
    // A failing exchange waits out the read timeout: short there, generous otherwise.
    int32_t timeout = c.Failure ? 1500 : 20000;
    int32_t id = Factory().GetTransport(TftpProps(Direct(gateway.Port(), timeout)));
    ASSERT_NE(id, kNoID);
    std::optional<TBytes> answer = Exchange(id, {1, 2});
    if (c.Failure) {
        EXPECT_FALSE(answer);
        EXPECT_EQ(CountOccurrences(Log(), "Ошибка в транспорте " + std::to_string(id) + ": " +
                                              c.Failure + "\r\n"),
                  1);
        return;
    }
    ASSERT_TRUE(answer);
    // The transport keeps at most 600 bytes: a 1300-byte file gives its first 600, and a 100-byte
    // file gives all 100.
    size_t kept = std::min<size_t>(c.FileSize, 600);
    EXPECT_EQ(*answer, TBytes(file.begin(), file.begin() + long(kept)));
    // Every copy of every block is acknowledged (the gateway counts on its own thread).
    uint16_t blocks = uint16_t(c.FileSize / 512 + 1);
    // A Duplicate gateway sends each block twice, and each copy must be acknowledged.
    int copies = c.Knobs.Duplicate ? 2 : 1;
    // The last block is FileSize / 512 + 1: 512 bytes give blocks 1 and 2 (the empty last one),
    // and 1100 bytes give block 3. Acks are counted on the gateway's thread, so the test waits up
    // to 20 s for the last one before checking every block.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (gateway.AcksOf(blocks) < copies && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (uint16_t b = 1; b <= blocks; ++b) EXPECT_EQ(gateway.AcksOf(b), copies) << "block " << b;
}

// For failing cases, the text given is what the log must show after the transport's error prefix.
INSTANTIATE_TEST_SUITE_P(
    Knobs, GatewayKnobTest,
    ::testing::Values(TKnobCase{"OneBlock", {}, 100, nullptr},
                      TKnobCase{"WholeBlockThenEmpty", {}, 512, nullptr},
                      TKnobCase{"LongerThanKept", {}, 1300, nullptr},
                      TKnobCase{"Duplicate", With(&TGatewayKnobs::Duplicate), 1100, nullptr},
                      TKnobCase{"Drop", With(&TGatewayKnobs::Drop), 10, "TFTP timeout"},
                      TKnobCase{"Skip", With(&TGatewayKnobs::Skip), 1100, "TFTP timeout"},
                      TKnobCase{"Error", With(&TGatewayKnobs::Error), 10, "Error"},
                      TKnobCase{"ForeignPort", With(&TGatewayKnobs::ForeignPort), 10,
                                "TFTP timeout"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TftpTest, AnEndlessFileIsCutOffAtTheCap) {
    TTftpGateway gateway({}, Answer(Pattern(70 * 1024)));
    int32_t id = Factory().GetTransport(TftpProps(Direct(gateway.Port(), 20000)));
    // 70 KiB is beyond the 65536-byte cap, so the exchange fails; block 129 would begin at byte
    // 128 * 512 = 65536, and it must not be acknowledged.
    EXPECT_FALSE(Exchange(id, {1}));
    EXPECT_EQ(CountOccurrences(Log(), ": Answer larger than 65536 bytes\r\n"), 1);
    EXPECT_EQ(gateway.AcksOf(129), 0);
}

TEST_F(TftpTest, AnUnansweredPortFailsAtOnceInsteadOfWaiting) {
    // Nothing listens there now: the system answers with ICMP unreachable.
    const uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    int32_t id = Factory().GetTransport(TftpProps(Direct(port, 60000)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Exchange(id, {1}));
    // The 60 s read timeout is not waited out: the refused send ends the exchange well under 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(CountOccurrences(Log(), "Connection refused"), 1);
}

TEST_F(TftpTest, ReleasingTheTransportEndsAReadInProgressAtOnce) {
    TTftpGateway gateway(With(&TGatewayKnobs::Drop));
    int32_t id = Factory().GetTransport(TftpProps(Direct(gateway.Port(), 60000)));
    Queue(id, {1});
    // Waits until the gateway has seen the request, so the release comes while the read is in
    // progress; Drop keeps that read unanswered.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (gateway.Names().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(gateway.Names().size(), 1u);
    auto start = std::chrono::steady_clock::now();
    Factory().ReleaseTransport(id);
    // Releasing must end the pending read: no answer arrives, and well before the 60 s read
    // timeout.
    EXPECT_FALSE(NextAnswer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    Factory().WaitIdle();
    EXPECT_EQ(Factory().TransportCount(), 0u);
}

TEST_F(TftpTest, ProxySettingsDoNotSplitATransportAndEachTaskKeepsItsOwn) {
    TTftpGateway first({}, Answer({0xA1}));
    TTftpGateway second({}, Answer({0xB2}));
    TTftpOptions o = Direct(first.Port());
    int32_t id = Factory().GetTransport(TftpProps(o));
    TTftpOptions proxied = o;
    proxied.UseSocks = true;
    proxied.ProxyHost = "127.0.0.1";
    proxied.ProxyPort = 1;
    // Proxy options do not count when matching a transport, so the proxied props return the same
    // id; a different gateway port gets a new one.
    EXPECT_EQ(Factory().GetTransport(TftpProps(proxied)), id);
    o.Port = second.Port();
    EXPECT_NE(Factory().GetTransport(TftpProps(o)), id);

    std::shared_ptr<TBaseTransport> t = Factory().FindTransport(id);
    Queue(id, {1});
    // Task 1 was queued with the first gateway's props and keeps them; only task 2, queued after
    // SetProps, goes to the second gateway.
    t->SetProps(TftpProps(o));  // later tasks go to the second gateway
    Queue(id, {2});
    EXPECT_EQ(NextAnswer(), TBytes({0xA1}));
    EXPECT_EQ(NextAnswer(), TBytes({0xB2}));
}

TEST_F(TftpTest, PropsThatAreNotValidOpenNoTransport) {
    // Each copy breaks one option; all five must be refused, with one log line each.
    std::vector<TTftpOptions> refused(5, Direct(69));
    refused[0].Port = 0;
    refused[1].Port = 65536;
    refused[2].ReadTimeout = 0;
    refused[3].Host = "";
    refused[4].ProxyPort = -1;
    for (const TTftpOptions& o : refused) EXPECT_EQ(Factory().GetTransport(TftpProps(o)), kNoID);
    EXPECT_EQ(CountOccurrences(Log(), "параметры отвергнуты"), 5);
}

}  // namespace
}  // namespace trelon::test
