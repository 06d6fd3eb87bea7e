// The port side of a channel on its own: broken addressed answers, the count of missed
// answers that makes the port reopen, the burst measure, and a port without RTS.
#include <gtest/gtest.h>

#include <mutex>

#include "bb_line.h"
#include "channel_fixture.h"
#include "core/core_debug.h"

namespace trelon::test {
namespace {

// Shared waits for receiving. A case that needs a different first wait copies this value and
// changes First.
const TBBWaits kWaits{3000, 100, 300};

class BBLineTest : public ChannelTest {
  protected:
    // Sends one byte (which also throws away what came before) and takes it off the line.
    void Poke(TBBLine& bbLine) {
        const uint8_t poke[] = {0x55};
        // Sending the byte before each case is what clears the leftovers of the previous case, as
        // the comment above says.
        ASSERT_TRUE(bbLine.Send(poke, false));
        ASSERT_EQ(DeviceRead(1), TBytes{0x55});
    }
};

// Only a complete answer for address 5 is accepted. Its payload comes back without the framing:
// {'a', 0}. Every other row, including a valid frame from address 6 alone, must fail.
TEST_F(BBLineTest, BrokenAddressedAnswersFail) {
    OpenDevice();
    TBBLine bbLine(PortA(), 9600, false);
    ASSERT_TRUE(bbLine.Open(nullptr));
    TBytes badChecksum = AddressedAnswer(5, {'a', 0});
    // Flips the top bit of the final byte, so the answer differs from the good one in that byte
    // only.
    badChecksum.back() ^= 0x80;
    struct TCase {
        const char* Name;
        TBytes Answer;
        bool Ok;
    };
    const TCase cases[] = {
        {"good", AddressedAnswer(5, {'a', 0}), true},
        {"L 0", {5, 0, 0, 0}, false},
        {"L 1", {5, 1, 0, 0xFF}, false},
        {"L 2", {5, 2, 0, 0xFE}, false},
        {"no zero byte", {5, 4, 1, 'a', 0}, false},
        {"bad checksum", badChecksum, false},
        {"cut short", {5, 6, 0, 'a'}, false},
        {"another address only", AddressedAnswer(6, {'a', 0}), false},
    };
    for (const auto& c : cases) {
        Poke(bbLine);
        DeviceWrite(c.Answer);
        std::vector<uint8_t> payload;
        TBBWaits waits = kWaits;
        waits.First = 500;
        EXPECT_EQ(bbLine.ReceiveAddressed(5, waits, payload), c.Ok) << c.Name;
        if (c.Ok) {
            EXPECT_EQ(payload, (TBytes{'a', 0}));
        }
    }
}

// Uses the shortest waits. Reopens stays 0 for the first eleven misses and then grows by one per
// miss, giving i - 11: 1 at miss 12 and 2 at miss 13. A good answer resets MissedAnswers to 0, so
// the next miss leaves Reopens at 2.
TEST_F(BBLineTest, AfterElevenMissedAnswersEveryFurtherMissReopensThePort) {
    OpenDevice();
    TBBLine bbLine(PortA(), 9600, false);
    ASSERT_TRUE(bbLine.Open(nullptr));
    const TBBWaits quick{1, 1, 1};
    std::vector<uint8_t> payload;
    for (int i = 1; i <= 13; ++i) {
        EXPECT_FALSE(bbLine.ReceiveP2P(quick, payload));
        EXPECT_EQ(bbLine.Reopens(), std::max(0, i - 11)) << "miss " << i;
    }
    DeviceWrite({0, 'a'});
    EXPECT_TRUE(bbLine.ReceiveP2P(kWaits, payload));
    EXPECT_EQ(bbLine.MissedAnswers(), 0);
    EXPECT_FALSE(bbLine.ReceiveP2P(quick, payload));
    EXPECT_EQ(bbLine.Reopens(), 2);
}

// Paced(false) delivers the bytes without pacing. The 600-byte answer, a zero byte and 599 'b',
// must still be read as one payload of 599 bytes. The measured burst is held at kMaxBurstCap.
TEST_F(BBLineTest, BurstMeasureIsCappedAndALongBurstArrivesWhole) {
    line_.Paced(false);
    OpenDevice();
    TBBLine bbLine(PortA(), 9600, false);
    ASSERT_TRUE(bbLine.Open(nullptr));
    Poke(bbLine);
    TBytes answer(600, 'b');
    answer[0] = 0;
    DeviceWrite(answer);
    WaitDelivered();
    std::vector<uint8_t> payload;
    ASSERT_TRUE(bbLine.ReceiveP2P(kWaits, payload));
    EXPECT_EQ(payload, TBytes(599, 'b'));
    EXPECT_EQ(bbLine.MaxBurst(), TBBLine::kMaxBurstCap);
}

std::mutex gDebugMutex;
std::vector<std::string> gDebugLines;

// Appends under gDebugMutex. The test reads gDebugLines under the same lock.
void KeepDebugLine(std::string text) {
    std::lock_guard lock(gDebugMutex);
    gDebugLines.push_back(std::move(text));
}

// The port is opened with the third argument true. Two sends must produce exactly one debug line
// mentioning RTS. The sink is removed only after the line object is gone, so anything logged on
// closing is collected too.
TEST_F(BBLineTest, PortWithoutRtsSendsWithoutDirectionControlAndSaysSoOnce) {
    OpenDevice();
    SetDebugSink(&KeepDebugLine);
    {
        TBBLine bbLine(PortA(), 9600, true);
        ASSERT_TRUE(bbLine.Open(nullptr));
        Poke(bbLine);
        Poke(bbLine);
    }
    SetDebugSink(nullptr);
    std::lock_guard lock(gDebugMutex);
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_NE(gDebugLines[0].find("RTS"), std::string::npos);
}

}  // namespace
}  // namespace trelon::test
