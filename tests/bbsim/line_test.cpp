// The instrument served on a real virtual line: a request written on one end, the answer
// read on the other.

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

#include "bb_line.h"
#include "bbsim_expect.h"
#include "test_port.h"
#include "virtual_line.h"

namespace trelon::bbsim::test {
namespace {

using namespace std::chrono_literals;
using trelon::test::TTempDir;
using trelon::test::TTestPort;

// This is an upper bound on waiting for the other end, not an expected duration.
constexpr auto kPatience = 20s;

// Each test gets its own temporary directory, where the virtual line places its two ends.
class BBSimLine : public ::testing::Test {
  protected:
    TLineOptions Options() {
        TLineOptions options;
        options.Directory = dir_.Path();
        return options;
    }

    TTempDir dir_;
};

// The instrument serves end B and the test writes as master on end A. The RS-232 answer is a zero
// and the payload, with no length byte or checksum. Requests counts the one request taken.
TEST_F(BBSimLine, AnswersAReadOnRs232) {
    TVirtualLine line(Options());
    TBBLine instrument(line.Path(TEnd::B), TLineKind::RS232, 9600);
    TTestPort master(line.Path(TEnd::A), B9600);
    master.Write(TBytes{0x00, 0x00, 0x03, 0x10, 0xED});
    EXPECT_EQ(master.Read(6, kPatience), (TBytes{0x00, 0x31, 0x32, 0x33, 0x34, 0x00}));
    EXPECT_EQ(instrument.Requests(), 1u);
}

TEST_F(BBSimLine, KnobsSetWhileItRunsApply) {
    TVirtualLine line(Options());
    TBBLine instrument(line.Path(TEnd::B), TLineKind::RS485, 9600, TBBInstrument(3));
    TTestPort master(line.Path(TEnd::A), B9600);
    // Edit changes the instrument while the line serves it; Silent = 1 swallows just the first
    // request.
    instrument.Edit([](TBBInstrument& i) { i.Knobs().Silent = 1; });
    // The first request goes unanswered; the first answer heard is the second's.
    master.Write(TBytes{0x03, 0x03, 0x10, 0xED});
    master.Write(TBytes{0x03, 0x04, 0xA4, 0x00, 0x60});  // ReadInt 0xA4: a raw byte 3
    // The second request's checksum is 0 - (0x04 ^ 0xA4) = 0x60. Its six-byte answer is address 3,
    // length 5, the zero, 0x03 0x00 and the checksum.
    EXPECT_EQ(master.Read(6, kPatience), Rs485Answer(3, {0x03, 0x00}));
}

TEST_F(BBSimLine, InitialisationEndsFromAddressZeroAfterItsDelay) {
    TVirtualLine line(Options());
    TBBLine instrument(line.Path(TEnd::B), TLineKind::RS485, 19200);
    instrument.Edit([](TBBInstrument& i) { i.Knobs().InitDelay = 300ms; });
    TTestPort master(line.Path(TEnd::A), B19200);
    master.Write(TBytes{0x01, 0x04, 0x45, 0x00, 0xBF});
    // This reads 21 bytes for the first answer and 28 for the second. Each is an address byte
    // followed by an answer of length 0x14 or 0x1B.
    TBytes heard = master.Read(21 + 28, kPatience);
    ASSERT_EQ(heard.size(), 49u);
    EXPECT_EQ(heard[0], 0x01);   // "Инициализация..." from its own address
    EXPECT_EQ(heard[21], 0x00);  // "Инициализация закончена" from address 0
    EXPECT_EQ(heard[22], 0x1B);
}

// With Slow at 60 s, the answer is still waiting when the line is destroyed. The test first polls
// until the request has been taken, so reset meets a pending answer rather than an idle line, and
// must then return within 10 s.
TEST_F(BBSimLine, StopsPromptlyWithAnAnswerPending) {
    TVirtualLine line(Options());
    auto instrument = std::make_unique<TBBLine>(line.Path(TEnd::B), TLineKind::RS232, 9600);
    instrument->Edit([](TBBInstrument& i) { i.Knobs().Slow = 60s; });
    TTestPort master(line.Path(TEnd::A), B9600);
    master.Write(TBytes{0x00, 0x00, 0x03, 0x10, 0xED});
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (instrument->Requests() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(instrument->Requests(), 1u);
    auto start = std::chrono::steady_clock::now();
    instrument.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(BBSimLine, RefusesAPortItCannotServe) {
    TVirtualLine line(Options());
    // A path that does not exist throws a system error, and 12345 is rejected as a baud rate.
    EXPECT_THROW(TBBLine(dir_.Path() / "missing", TLineKind::RS232, 9600), std::system_error);
    EXPECT_THROW(TBBLine(line.Path(TEnd::B), TLineKind::RS232, 12345), std::invalid_argument);
}

}  // namespace
}  // namespace trelon::bbsim::test
