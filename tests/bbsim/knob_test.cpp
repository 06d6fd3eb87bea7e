// The fault knobs and the initialisation commands: what the instrument sends, from which
// address and how long after the request.

#include <gtest/gtest.h>

#include "bb_command.h"
#include "bb_station.h"
#include "bbsim_expect.h"

namespace trelon::bbsim::test {
namespace {

using namespace std::chrono_literals;

// The checksum is 0 - (0x03 ^ 0x10) = 0xED.
const TBytes kRead1234 = {1, 3, 0x10, 0xED};  // RS-485, address 1: ReadInt 0x10
// Length 0x08 covers itself, the zero, five payload bytes and the checksum 0xF4.
const TBytes kAnswer1234 = {0x01, 0x08, 0x00, 0x31, 0x32, 0x33, 0x34, 0x00, 0xF4};
// This is the refusal sent in place of a value: length 0x0F, the zero, twelve payload bytes ending
// in NUL, then the checksum.
const TBytes kRefusal = {0x01, 0x0F, 0x00, 0x8D, 0xA5, 0xA4, 0xAE, 0xAF,
                         0xE3, 0xE1, 0xE2, 0xA8, 0xAC, 0xAE, 0x00, 0x38};  // "Недопустимо"
// The two initialisation answers are kept without an address byte, because the tests join them to
// whichever address sends them. Each starts with its length byte, 0x14 and 0x1B.
const TBytes kInitializing = {0x14, 0x00, 0x88, 0xAD, 0xA8, 0xE6, 0xA8, 0xA0, 0xAB, 0xA8,
                              0xA7, 0xA0, 0xE6, 0xA8, 0xEF, 0x2E, 0x2E, 0x2E, 0x00, 0x04};
const TBytes kInitialized = {0x1B, 0x00, 0x88, 0xAD, 0xA8, 0xE6, 0xA8, 0xA0, 0xAB,
                             0xA8, 0xA7, 0xA0, 0xE6, 0xA8, 0xEF, 0x20, 0xA7, 0xA0,
                             0xAA, 0xAE, 0xAD, 0xE7, 0xA5, 0xAD, 0xA0, 0x00, 0xE4};

// The bytes of each answer to one request; an empty list for silence.
std::vector<TBytes> Ask(TBBInstrument& instrument, const TBytes& request = kRead1234) {
    // ServeRequest does not wait: it returns each answer with the delay after which it goes out.
    // Ask keeps only the bytes.
    std::vector<TBytes> answers;
    for (const TOutput& output : ServeRequest(TLineKind::RS485, instrument, request))
        answers.push_back(output.Bytes);
    return answers;
}

// Silent counts down by one per request, so the third request is answered again. Refuse set to
// kAlways refuses every request until it is put back to 0.
TEST(BBSimKnobs, SilentAndRefuseCountRequestsOrHoldUntilOff) {
    TBBInstrument instrument;
    instrument.Knobs().Silent = 2;
    EXPECT_TRUE(Ask(instrument).empty());
    EXPECT_TRUE(Ask(instrument).empty());
    EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{kAnswer1234}));

    instrument.Knobs().Refuse = kAlways;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{kRefusal}));
    instrument.Knobs().Refuse = 0;
    EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{kAnswer1234}));
}

// Corrupt counts the answers to damage, one here, so the next answer comes out clean. The default
// kind flips every bit of the checksum, turning 0xF4 into 0x0B. The Byte kind flips the first
// payload byte, at index 3 after the address, the length and the zero.
TEST(BBSimKnobs, CorruptDamagesTheChecksumOrTheFirstPayloadByte) {
    TBBInstrument instrument;
    instrument.Knobs().Corrupt = 1;
    TBytes badChecksum = kAnswer1234;
    badChecksum.back() ^= 0xFF;
    EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{badChecksum}));
    EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{kAnswer1234}));  // used up

    instrument.Knobs().Corrupt = 1;
    instrument.Knobs().CorruptKind = TCorruption::Byte;
    TBytes badByte = kAnswer1234;
    badByte[3] ^= 0xFF;
    EXPECT_EQ(Ask(instrument), (std::vector<TBytes>{badByte}));

    // RS-232 has no checksum: the leading zero is damaged instead.
    instrument.Knobs().Corrupt = 1;
    instrument.Knobs().CorruptKind = TCorruption::Checksum;
    auto outputs = ServeRequest(TLineKind::RS232, instrument, TBytes{0, 0, 3, 0x10, 0xED});
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].Bytes, (TBytes{0xFF, 0x31, 0x32, 0x33, 0x34, 0x00}));
}

// The delay is handed back with the answer rather than slept, so the test sees 700 ms at once.
TEST(BBSimKnobs, SlowDelaysEveryAnswer) {
    TBBInstrument instrument;
    instrument.Knobs().Slow = 700ms;
    auto outputs = ServeRequest(TLineKind::RS485, instrument, kRead1234);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].Delay, 700ms);
    EXPECT_EQ(outputs[0].Bytes, kAnswer1234);
}

// Delays count from the request: the first answer waits Slow, 100 ms, and the second waits
// InitDelay plus Slow, 2500 + 100 = 2600 ms.
TEST(BBSimKnobs, InitialisationEndsFromAddressZeroForEAndFromItsOwnForT) {
    TBBInstrument instrument;
    instrument.Knobs().InitDelay = 2500ms;
    instrument.Knobs().Slow = 100ms;
    // Run 0x4500: "Инициализация..." at once, "Инициализация закончена" from address 0.
    auto outputs = ServeRequest(TLineKind::RS485, instrument, TBytes{1, 0x04, 0x45, 0x00, 0xBF});
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].Bytes, Concat({0x01}, kInitializing));
    EXPECT_EQ(outputs[0].Delay, 100ms);
    EXPECT_EQ(outputs[1].Bytes, Concat({0x00}, kInitialized));
    EXPECT_EQ(outputs[1].Delay, 2600ms);
    // Run 0x5400: the end comes from its own address.
    outputs = ServeRequest(TLineKind::RS485, instrument, TBytes{1, 0x04, 0x54, 0x00, 0xB0});
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].Bytes, Concat({0x01}, kInitialized));
}

struct TCommandCase {
    const char* Line;
    bool Error;
};

// Each line either changes the instrument or reports an error. A failing line keeps what earlier
// lines set, so slow stays 250 after slow -1 and the float stays 1.5 after 1,5. Numbers may be
// hexadecimal (0x10 gives 16 ms), and 0x50/2 names a parameter and its index.
TEST(BBSimCommands, SetKnobsAndValues) {
    TBBInstrument instrument;
    const TCommandCase cases[] = {
        {"slow 250", false},
        {"init-delay 0x10", false},
        {"silent 3", false},
        {"refuse on", false},
        {"corrupt byte 2", false},
        {"address 9", false},
        {"set int 0x50/2 -7", false},
        {"set text 0x51 Новый прибор", false},
        {"set float 0x52 1.5", false},
        {"mem 0x10002 1 2 255", false},
        {"clock 31.12.25 23:59:58", false},
        {"slow -1", true},
        {"silent maybe", true},
        {"corrupt bits", true},
        {"set int 300 1", true},
        {"set float 0x52 1,5", true},
        {"mem 0xFFFF 1 2", true},
        {"clock tomorrow", true},
        {"dance", true},
    };
    for (const TCommandCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(RunCommand(c.Line, instrument).Error, c.Error);
    }
    // The line corrupt byte 2 sets both the kind and the count, and refuse on sets kAlways.
    const TKnobs& k = instrument.Knobs();
    EXPECT_EQ(k.Slow, 250ms);
    EXPECT_EQ(k.InitDelay, 16ms);
    EXPECT_EQ(k.Silent, 3);
    EXPECT_EQ(k.Refuse, kAlways);
    EXPECT_EQ(k.Corrupt, 2);
    EXPECT_EQ(k.CorruptKind, TCorruption::Byte);
    EXPECT_EQ(instrument.Address(), 9);
    EXPECT_EQ(instrument.Find(0x50, 2)->Int, -7);
    EXPECT_EQ(instrument.Find(0x51, kNoIndex)->Text, "Новый прибор");
    EXPECT_EQ(instrument.Find(0x52, kNoIndex)->Float, 1.5);
    EXPECT_EQ(instrument.ReadMemory(0x10002, 3), (TBytes{1, 2, 255}));
    EXPECT_EQ(instrument.Clock().Second, 58);
    // The quit command sets Quit rather than an error.
    EXPECT_TRUE(RunCommand("quit", instrument).Quit);
}

}  // namespace
}  // namespace trelon::bbsim::test
