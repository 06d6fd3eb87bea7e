// The slave's side of Modbus RTU without a line: checksums, requests taken apart, and the
// bytes a device hears cut into requests.
#include <gtest/gtest.h>

#include "frame_collector.h"
#include "rtu_frame.h"

namespace trelon::rig {
namespace {

using namespace std::chrono_literals;

// Takes the frame by value and returns the copy with its CRC appended.
TBytes WithCrc(TBytes frame) {
    AppendCrc(frame);
    return frame;
}

TEST(RtuFrame, CrcOfAKnownRequest) {
    // A known request whose CRC bytes go low byte first, as Modbus RTU sends them.
    EXPECT_EQ(WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}),
              (TBytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    EXPECT_TRUE(CrcMatches(WithCrc({0x11, 0x03, 0x00, 0x6B, 0x00, 0x02})));
    // The last CRC byte differs by one bit from the known one, so the check fails.
    EXPECT_FALSE(CrcMatches(TBytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0B}));
}

TEST(RtuFrame, RequestsAreTakenApartOrRefused) {
    // Function 6 parses to one value, and function 5 accepts only 0xFF00 as 1. Function 16's byte
    // count must equal twice the register count: 4 passes, 3 is refused. Function 15 unpacks bits
    // low bit first: 0x0D, 0x01 gives 1,0,1,1,0,0,0,0 then 1 for nine coils. Counts of 126 and 0
    // are refused, and start 0xFFFF with two registers gives IllegalAddress. Function 8 is
    // refused, and 17 carries no fields.
    struct {
        TBytes Frame;  // without CRC
        TException Error;
        std::uint16_t Start, Count;
        std::vector<std::uint16_t> Values;
    } cases[] = {
        {{1, 3, 0xC0, 0x2C, 0, 16}, TException::None, 0xC02C, 16, {}},
        {{1, 4, 0xC1, 0xBA, 0, 2}, TException::None, 0xC1BA, 2, {}},
        {{5, 1, 0, 0, 0, 4}, TException::None, 0, 4, {}},
        {{1, 6, 0, 75, 0, 2}, TException::None, 75, 1, {2}},
        {{3, 5, 0, 2, 0xFF, 0}, TException::None, 2, 1, {1}},
        {{3, 5, 0, 2, 0x12, 0}, TException::IllegalValue, 2, 1, {}},
        {{1, 16, 0xC2, 0xD0, 0, 2, 4, 0x3F, 0x80, 0, 0}, TException::None, 0xC2D0, 2, {0x3F80, 0}},
        {{1, 16, 0xC2, 0xD0, 0, 2, 3, 0x3F, 0x80, 0}, TException::IllegalValue, 0xC2D0, 2, {}},
        {{5, 15, 0, 0, 0, 9, 2, 0x0D, 0x01}, TException::None, 0, 9, {1, 0, 1, 1, 0, 0, 0, 0, 1}},
        {{1, 3, 0, 0, 0, 126}, TException::IllegalValue, 0, 126, {}},
        {{1, 3, 0, 0, 0, 0}, TException::IllegalValue, 0, 0, {}},
        {{1, 3, 0xFF, 0xFF, 0, 2}, TException::IllegalAddress, 0xFFFF, 2, {}},
        {{1, 8, 0, 0, 0, 0}, TException::IllegalFunction, 0, 0, {}},
        {{1, 17}, TException::None, 0, 0, {}},
    };
    // The address is checked on refused requests too. Start, count and values are only compared
    // when the request was accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Frame));
        TParsed parsed = ParseRequest(WithCrc(c.Frame));
        EXPECT_EQ(parsed.Error, c.Error);
        EXPECT_EQ(parsed.Request.Address, c.Frame[0]);
        if (c.Error != TException::None) continue;
        EXPECT_EQ(parsed.Request.Start, c.Start);
        EXPECT_EQ(parsed.Request.Count, c.Count);
        EXPECT_EQ(parsed.Request.Values, c.Values);
    }
}

TEST(RtuFrame, AnswersBuiltByTheRig) {
    // An exception answer sets the function's high bit (3 becomes 0x83) and carries the exception
    // code.
    EXPECT_EQ(ExceptionAnswer(1, 3, TException::IllegalAddress), WithCrc({1, 0x83, 2}));
    // A name answer is function 17, a byte count, then the text.
    EXPECT_EQ(NameAnswer(4, "AB"), WithCrc({4, 17, 2, 'A', 'B'}));
}

// Each test's collector takes 2 ms of silence to end a frame. The read frame is 8 bytes and the
// write frame 13.
class FrameCollectorTest : public ::testing::Test {
  protected:
    TFrameCollector collector_{2ms};
    TWallTime t0_ = std::chrono::steady_clock::now();
    TBytes read_ = WithCrc({1, 3, 0, 75, 0, 1});
    TBytes write_ = WithCrc({1, 16, 0xC2, 0xD0, 0, 2, 4, 0x3F, 0x80, 0, 0});
};

// The first 10 bytes hold the whole read plus 2 bytes of the write. The read comes back at once by
// its length, and the 2 bytes wait. The write completes by its byte count, leaving no deadline.
TEST_F(FrameCollectorTest, KnownLengthsEndFramesWithoutWaiting) {
    TBytes both = read_;
    both.insert(both.end(), write_.begin(), write_.end());
    auto first = collector_.Push(std::span(both).first(10), t0_);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], read_);
    auto second = collector_.Push(std::span(both).subspan(10), t0_ + 1ms);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], write_);
    EXPECT_FALSE(collector_.Deadline());
}

TEST_F(FrameCollectorTest, BrokenBytesAreDroppedAtTheSilence) {
    TBytes broken = read_;
    // Corrupts the register byte, so the CRC no longer matches and the bytes count as noise.
    broken[3] ^= 0x40;
    EXPECT_TRUE(collector_.Push(broken, t0_).empty());
    // The valid read comes within 2 ms of the noise, so it joins the noise instead of starting a
    // frame.
    EXPECT_TRUE(collector_.Push(read_, t0_ + 1ms).empty());  // no silence yet: still noise
    EXPECT_TRUE(collector_.Idle(t0_ + 3500us).empty());      // dropped
    EXPECT_FALSE(collector_.Deadline());
    // After the silence dropped everything, the same read starts fresh and is returned whole.
    auto frames = collector_.Push(read_, t0_ + 4ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], read_);
}

TEST_F(FrameCollectorTest, AnUnknownFunctionEndsAtTheSilence) {
    // Function 65 has no known length, so only the silence can end it.
    TBytes archive = WithCrc({1, 65, 0, 1, 0, 1, 0, 0, 5});
    EXPECT_TRUE(collector_.Push(archive, t0_).empty());
    EXPECT_EQ(collector_.Deadline(), t0_ + 2ms);
    auto frames = collector_.Idle(t0_ + 2ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], archive);
    EXPECT_EQ(ParseRequest(frames[0]).Error, TException::IllegalFunction);
}

// The device's thread woke up long after the first half of a request: the second half was
// waiting for it and continues the frame.
TEST_F(FrameCollectorTest, BytesFoundOnALateWakeUpContinueTheFrame) {
    // No Idle call came between the halves, so the 50 ms gap alone ends nothing. The frame
    // completes by its known length.
    EXPECT_TRUE(collector_.Push(std::span(read_).first(4), t0_).empty());
    auto frames = collector_.Push(std::span(read_).subspan(4), t0_ + 50ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], read_);
}

// The silence time-out is over with half a request heard; whether the line still owes the
// device a byte that was due within the silence decides whether the frame goes on.
TEST_F(FrameCollectorTest, ASilenceWithAByteDueInItIsNoSilence) {
    // The first half arrives at t0, so the silence would end at t0 + 2 ms. A byte due at 1 ms
    // falls inside it and keeps the frame, with a new deadline of 5 + 2 = 7 ms. A byte due at 3 ms
    // falls after it, so the half is dropped, as it is with nothing due.
    struct TCase {
        const char* Name;
        std::optional<std::chrono::microseconds> Arrival;  // of the next byte, from t0
        bool Kept;
    };
    const TCase cases[] = {
        {"nothing on its way", std::nullopt, false},
        {"due after the silence (a delayed frame)", 3ms, false},
        {"due in the silence, late", 1ms, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrameCollector collector(2ms);
        EXPECT_TRUE(collector.Push(std::span(read_).first(4), t0_).empty());
        std::optional<TWallTime> arrival;
        if (c.Arrival) arrival = t0_ + *c.Arrival;
        EXPECT_TRUE(collector.Idle(t0_ + 5ms, arrival).empty());
        // A frame kept waits a whole silence again for its bytes.
        EXPECT_EQ(collector.Deadline(), c.Kept ? std::optional(t0_ + 7ms) : std::nullopt);
        // Without the kept first half, the second half alone is no request, so nothing is
        // returned.
        auto frames = collector.Push(std::span(read_).subspan(4), t0_ + 6ms);
        EXPECT_EQ(frames, c.Kept ? std::vector<TBytes>{read_} : std::vector<TBytes>{});
    }
}

// With 11 bits a character, 3.5 × 11 / 9600 s is 4010 µs after truncation. At 115200 baud the same
// sum falls below the 1750 µs floor, so the floor is used.
TEST(FrameSilence, ThreeAndAHalfCharactersOrTheFloor) {
    EXPECT_EQ(TFrameCollector::SilenceAt(9600, 1ms), std::chrono::microseconds(4010));
    EXPECT_EQ(TFrameCollector::SilenceAt(115200, 1750us), 1750us);
}

}  // namespace
}  // namespace trelon::rig
