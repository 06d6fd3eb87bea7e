// The instrument's side of the line: the checksum, cutting what it hears into requests by
// their length bytes, and which requests it answers at all.

#include <gtest/gtest.h>

#include <string>

#include "bb_station.h"
#include "bb_wire.h"
#include "bbsim_expect.h"

namespace trelon::bbsim::test {
namespace {

// The checksum is the negated XOR: 0x03 ^ 0x10 = 0x13, and 0 - 0x13 = 0xED; 0x04 ^ 0x45 ^ 0x00 =
// 0x41, and 0 - 0x41 = 0xBF.
TEST(BBSimEnvelope, ChecksumIsTheNegatedXor) {
    EXPECT_EQ(XorChecksum(TBytes{0x03, 0x10}), 0xED);
    EXPECT_EQ(XorChecksum(TBytes{0x04, 0x45, 0x00}), 0xBF);
    EXPECT_TRUE(IsWholeFrame(TBytes{0x03, 0x10, 0xED}));
    EXPECT_FALSE(IsWholeFrame(TBytes{0x03, 0x10, 0xEE}));
    EXPECT_FALSE(IsWholeFrame(TBytes{0x04, 0x10, 0xED}));  // the length byte lies
}

// One cutting case holds the bytes heard on a line of the given kind and the requests expected
// from them, in order. An empty list means nothing is cut.
struct TCutCase {
    std::string Name;
    TLineKind Line;
    TBytes Heard;
    std::vector<TBytes> Requests;
};

// An RS-232 request is two zeros, then a length byte that counts itself, the payload and the
// checksum. An RS-485 request starts with the address instead. A stray leading byte, or a length
// below 3, makes the cutter drop even a whole request that follows.
TEST(BBSimEnvelope, CutsRequestsByTheirLengthBytes) {
    const TCutCase cases[] = {
        {"rs232 one", TLineKind::RS232, {0, 0, 3, 0x10, 0xED}, {{0, 0, 3, 0x10, 0xED}}},
        {"rs232 two at once",
         TLineKind::RS232,
         {0, 0, 3, 0x10, 0xED, 0, 0, 4, 0x45, 0, 0xBF},
         {{0, 0, 3, 0x10, 0xED}, {0, 0, 4, 0x45, 0, 0xBF}}},
        {"rs232 unfinished", TLineKind::RS232, {0, 0, 4, 0x45, 0}, {}},
        {"rs232 noise first drops all until quiet",
         TLineKind::RS232,
         {0x55, 0, 0, 3, 0x10, 0xED},
         {}},
        {"rs485 one and another's",
         TLineKind::RS485,
         {1, 3, 0x10, 0xED, 2, 4, 0x45, 0, 0xBF},
         {{1, 3, 0x10, 0xED}, {2, 4, 0x45, 0, 0xBF}}},
        {"rs485 length below 3", TLineKind::RS485, {1, 2, 1, 3, 0x10, 0xED}, {}},
    };
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh cutter, so bytes left pending by one case cannot spill into the
        // next.
        TRequestCutter cutter(c.Line);
        std::vector<TBytes> requests;
        for (std::uint8_t b : c.Heard)  // byte by byte, as a slow line delivers them
            for (TBytes& r : cutter.Push(TBytes{b})) requests.push_back(std::move(r));
        EXPECT_EQ(requests, c.Requests);
    }
}

// Quiet ends whatever is pending. A half-heard request is thrown away, and a cutter that was
// skipping noise starts listening again, so the next whole request comes out.
TEST(BBSimEnvelope, QuietEndsAnUnfinishedRequestAndNoise) {
    TRequestCutter cutter(TLineKind::RS485);
    EXPECT_TRUE(cutter.Push(TBytes{1, 4, 0x45}).empty());
    EXPECT_TRUE(cutter.Pending());
    cutter.Quiet();
    EXPECT_FALSE(cutter.Pending());
    EXPECT_EQ(cutter.Push(TBytes{1, 3, 0x10, 0xED}), (std::vector<TBytes>{{1, 3, 0x10, 0xED}}));

    TRequestCutter rs232(TLineKind::RS232);
    EXPECT_TRUE(rs232.Push(TBytes{0x55, 0, 0, 3, 0x10, 0xED}).empty());
    rs232.Quiet();
    EXPECT_EQ(rs232.Push(TBytes{0, 0, 3, 0x10, 0xED}).size(), 1u);
}

struct TSilentCase {
    std::string Name;
    TLineKind Line;
    TBytes Request;
};

// ServeRequest must send nothing back for each of these: another address, a bad checksum, RS-232
// first bytes that are not zeros, or a byte beyond what the length byte covers.
TEST(BBSimEnvelope, KeepsSilentForWrongFramesAndOtherAddresses) {
    const TSilentCase cases[] = {
        {"rs485 another address", TLineKind::RS485, {2, 3, 0x10, 0xED}},
        {"rs485 bad checksum", TLineKind::RS485, {1, 3, 0x10, 0xEE}},
        {"rs232 bad checksum", TLineKind::RS232, {0, 0, 3, 0x10, 0xEE}},
        {"rs232 without the zeros", TLineKind::RS232, {1, 0, 3, 0x10, 0xED}},
        {"rs232 length byte too short", TLineKind::RS232, {0, 0, 3, 0x10, 0xED, 0}},
    };
    for (const TSilentCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBBInstrument instrument(1);
        EXPECT_TRUE(ServeRequest(c.Line, instrument, c.Request).empty());
    }
}

// After SetAddress, the old address 1 goes unanswered. The answer is 0x22, then length 8 (itself,
// the zero, five payload bytes and the checksum), then the zero and the payload. The checksum is 0
// - (0x08 ^ 0x31 ^ 0x32 ^ 0x33 ^ 0x34) = 0 - 0x0C = 0xF4.
TEST(BBSimEnvelope, AnswersAtTheAddressItIsGiven) {
    TBBInstrument instrument(1);
    instrument.SetAddress(0x22);
    EXPECT_TRUE(ServeRequest(TLineKind::RS485, instrument, TBytes{1, 3, 0x10, 0xED}).empty());
    auto outputs = ServeRequest(TLineKind::RS485, instrument, TBytes{0x22, 3, 0x10, 0xED});
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].Bytes, (TBytes{0x22, 0x08, 0x00, 0x31, 0x32, 0x33, 0x34, 0x00, 0xF4}));
}

// The length byte tops out at 255 and counts itself, the zero, the payload and the checksum. That
// leaves 252 payload bytes: 251 of the 300 characters, the terminator at answer[254], and the
// checksum at answer[255].
TEST(BBSimEnvelope, ALongTextIsCutToFitTheLengthByte) {
    TBBInstrument instrument;
    instrument.SetText(0x11, kNoIndex, std::string(300, 'x'));
    auto outputs = ServeRequest(TLineKind::RS485, instrument, TBytes{1, 3, 0x11, 0xEE});
    ASSERT_EQ(outputs.size(), 1u);
    const TBytes& answer = outputs[0].Bytes;
    ASSERT_EQ(answer.size(), 256u);  // the address and 255 bytes
    EXPECT_EQ(answer[1], 0xFF);
    EXPECT_EQ(answer[3 + 250], 'x');
    EXPECT_EQ(answer[3 + 251], 0);  // the terminator
}

}  // namespace
}  // namespace trelon::bbsim::test
