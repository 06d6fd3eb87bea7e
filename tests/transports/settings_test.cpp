// The rules of the serial transports that need no port: speed codes and the gap that ends a
// frame, props arrays, port names, character formats and the "Com" settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/model/transport_task.h"
#include "transports/com_props.h"
#include "transports/com_settings.h"
#include "transports/serial_format.h"
#include "transports/serial_termios.h"
#include "transports/speed_codes.h"

namespace trelon {
namespace {

// Each case builds the gap in two steps: GapUnit picks the larger of the speed code's own unit and
// MinGapUnit, then ByteGap multiplies it, in ms. The expectations fix the speed units: code 4
// gives 15/5 = 3, code 3 gives 25/5 = 5, code 0 gives 165/5 = 33, code 7 gives 1. With a minimum
// of 10 the result is 10 × 5 = 50, and with a minimum of 2 it stays 3 × 5 = 15.
TEST(SpeedCodes, GapThatEndsAFrame) {
    struct TCase {
        int Code;
        int MinGapUnit;
        uint8_t Multiplier;
        int GapMs;
    };
    // The rows with multiplier 1 read each speed's unit directly: code 1 is 17, code 2 is 9, code
    // 5 is 2 and code 6 is 1.
    const TCase cases[] = {
        {4, 0, 5, 15},   // 19200 with the defaults
        {3, 0, 5, 25},   // 9600
        {0, 0, 5, 165},  // 1200
        {4, 10, 5, 50},  // a larger minimum gap unit wins
        {4, 2, 5, 15},   // a smaller one leaves the speed's unit
        {4, 0, 0, 0},    // ByteTimeoutMultiplier 0: the first pause ends the answer
        {7, 0, 5, 5},   {1, 0, 1, 17}, {2, 0, 1, 9}, {5, 0, 1, 2}, {6, 0, 1, 1},
    };
    // The message names the code, the minimum and the multiplier, so a failing row can be found
    // among the eleven.
    for (const TCase& c : cases)
        EXPECT_EQ(ByteGap(GapUnit(c.Code, c.MinGapUnit), c.Multiplier), c.GapMs)
            << "code " << c.Code << ", min unit " << c.MinGapUnit << ", x" << int(c.Multiplier);
    // Codes 0 and 7 are the ends of the range. Any code outside 0–7 gives 0 from both BaudRate and
    // FrameGapTime rather than reading past a table.
    EXPECT_EQ(BaudRate(0), 1200);
    EXPECT_EQ(BaudRate(7), 115200);
    for (int bad : {-1, 8, 255}) {
        EXPECT_EQ(BaudRate(bad), 0);
        EXPECT_EQ(FrameGapTime(bad), 0);
    }
}

// Wraps the items as a variant array of variants, the shape ParseComProps expects for a
// transport's props.
TVariant Props(std::vector<TVariant> items) {
    return TVariant::Array(vtVariant, std::move(items));
}

// The RS232 layout is kind, port, speed code, hardware flow, answer timeout, minimum gap unit and
// one trailing element. The RS485 layout has no flow element, so its timeout and gap unit sit one
// place earlier. For example, 300 and 2 are read from the fourth and fifth elements.
TEST(ComProps, BothLayoutsAreRead) {
    std::string error;
    auto rs232 = ParseComProps(Props({0, "COM2", 3, 1, 700, 10, 1}), tkRS232, &error);
    ASSERT_TRUE(rs232) << error;
    EXPECT_EQ(rs232->PortName, "COM2");
    EXPECT_EQ(rs232->SpeedCode, 3);
    EXPECT_TRUE(rs232->HardwareFlow);
    EXPECT_EQ(rs232->AnswerTimeout, 700);
    EXPECT_EQ(rs232->MinGapUnit, 10);

    // Without the unused last element too.
    auto rs485 = ParseComProps(Props({1, "/dev/ttyUSB0", 4, 300, 2}), tkRS485, &error);
    ASSERT_TRUE(rs485) << error;
    EXPECT_EQ(rs485->PortName, "/dev/ttyUSB0");
    EXPECT_EQ(rs485->SpeedCode, 4);
    // RS485 props carry no flow element, so the flag stays false.
    EXPECT_FALSE(rs485->HardwareFlow);
    EXPECT_EQ(rs485->AnswerTimeout, 300);
    EXPECT_EQ(rs485->MinGapUnit, 2);
}

// Each bad array must be refused and also leave a non-empty reason. Answer timeouts are accepted
// from 0 to 60000 and gap units from 0 to 1000. One more is refused, and so is any negative value.
TEST(ComProps, ArraysThatAreNoneAreRefusedWithAReason) {
    struct TCase {
        const char* What;
        TVariant Value;
        uint8_t Kind;
    };
    const TCase cases[] = {
        {"speed code 8", Props({0, "COM1", 8, 0, 1000, 0, 0}), tkRS232},
        {"speed code -1", Props({1, "COM1", -1, 1000, 0, 0}), tkRS485},
        {"speed code 256", Props({1, "COM1", 256, 1000, 0, 0}), tkRS485},
        {"huge speed code", Props({1, "COM1", TVariant::OfInt(vtInt64, 1ll << 40), 1000, 0}),
         tkRS485},
        {"too short", Props({0, "COM1", 4, 0, 1000}), tkRS232},
        {"other kind", Props({1, "COM1", 4, 1000, 0, 0}), tkRS232},
        {"empty port name", Props({0, "", 4, 0, 1000, 0, 0}), tkRS232},
        {"speed not a number", Props({0, "COM1", "fast", 0, 1000, 0, 0}), tkRS232},
        {"not an array", TVariant(3), tkRS232},
        // Times a client may send that would hold the port for days.
        {"answer timeout 2^31-1", Props({1, "COM1", 4, 2147483647, 0}), tkRS485},
        {"answer timeout over a minute", Props({0, "COM1", 4, 0, 60001, 0}), tkRS232},
        {"negative answer timeout", Props({0, "COM1", 4, 0, -1, 0}), tkRS232},
        {"gap unit 2^31-1", Props({0, "COM1", 4, 0, 1000, 2147483647}), tkRS232},
        {"gap unit over a second", Props({1, "COM1", 4, 1000, 1001}), tkRS485},
        {"negative gap unit", Props({1, "COM1", 4, 1000, -5}), tkRS485},
    };
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseComProps(c.Value, c.Kind, &error)) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
    // Beyond being non-empty, the reason must be exactly this text, carrying the refused code and
    // the allowed range.
    std::string error;
    ParseComProps(Props({0, "COM1", 9, 0, 1000, 0, 0}), tkRS232, &error);
    EXPECT_EQ(error, "код скорости 9 вне диапазона 0-7");
    // The largest times are taken, and their gap does not overflow at any multiplier.
    auto widest = ParseComProps(Props({0, "COM1", 0, 0, 60000, 1000}), tkRS232, &error);
    ASSERT_TRUE(widest) << error;
    EXPECT_EQ(widest->AnswerTimeout, 60000);
    // Unit 1000 beats code 0's 33, and 1000 × 255 = 255000 ms still fits in an int.
    EXPECT_EQ(ByteGap(GapUnit(0, widest->MinGapUnit), 255), 255'000);
}

// A name "COMn" with n ≥ 1, in either case, maps to /dev/ttyS(n-1), for example COM12 to ttyS11.
// Anything else, including COM0, a bare COM, a non-digit or trailing letter, or a path that merely
// contains COM1, passes through unchanged.
TEST(ComProps, ComNamesMeanTheStandardSerialPorts) {
    EXPECT_EQ(PortDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PortDevicePath("com4"), "/dev/ttyS3");
    EXPECT_EQ(PortDevicePath("COM12"), "/dev/ttyS11");
    for (const char* kept : {"/dev/ttyUSB0", "COM0", "COM", "COMx", "COM1a", "/tmp/COM1"})
        EXPECT_EQ(PortDevicePath(kept), kept);
}

// The cases show the line-format layout: the low two bits hold data bits minus 5 (0 means 5, 3
// means 8), bits 2–4 hold parity (none, odd, even, mark, space as 0–4), and bits 5–6 hold stop
// bits, where 2 means two.
TEST(CharFormat, LineFormatCodesAndTheirTermiosFlags) {
    struct TCase {
        int32_t LineFormat;
        int DataBits;
        TSerialParity Parity;
        TSerialStopBits StopBits;
        tcflag_t Flags;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
    };
    const TCase cases[] = {
        {3, 8, TSerialParity::None, TSerialStopBits::One, CS8},
        {3 | 2 << 5, 8, TSerialParity::None, TSerialStopBits::Two, CS8 | CSTOPB},
        {3 | 1 << 2, 8, TSerialParity::Odd, TSerialStopBits::One, CS8 | PARENB | PARODD},
        {2 | 2 << 2, 7, TSerialParity::Even, TSerialStopBits::One, CS7 | PARENB},
        {3 | 3 << 2, 8, TSerialParity::Mark, TSerialStopBits::One, CS8 | PARENB | PARODD | CMSPAR},
        {3 | 4 << 2, 8, TSerialParity::Space, TSerialStopBits::One, CS8 | PARENB | CMSPAR},
        {0, 5, TSerialParity::None, TSerialStopBits::One, CS5},
        {1 | 2 << 5, 6, TSerialParity::None, TSerialStopBits::Two, CS6 | CSTOPB},
    };
    // Only the size, parity and stop-bit flags are compared, since raw mode sets other bits as
    // well.
    const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const TCase& c : cases) {
        std::string error;
        auto f = DecodeLineFormat(c.LineFormat, &error);
        ASSERT_TRUE(f) << c.LineFormat << ": " << error;
        EXPECT_EQ(*f, (TSerialFormat{c.DataBits, c.Parity, c.StopBits})) << c.LineFormat;
        // Starting from a zeroed, raw structure keeps each case independent of the previous one.
        termios t{};
        MakeRawTermios(t);
        // Flags of an earlier format must not survive.
        t.c_cflag |= PARENB | PARODD | CMSPAR | CSTOPB;
        SetTermiosFormat(t, *f);
        // Mark parity is PARENB|PARODD|CMSPAR and space is PARENB|CMSPAR, so dropping CMSPAR would
        // turn them into odd and even.
        EXPECT_EQ(t.c_cflag & mask, c.Flags) << c.LineFormat;
        // Receiving enabled and modem lines ignored are kept whatever the format.
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_TRUE(t.c_cflag & CREAD);
    }
    // A character counts one start bit plus data, parity and stop bits: 1+8+0+1 = 10, 1+8+1+1 =
    // 11, 1+7+1+2 = 11.
    EXPECT_EQ(CharBits({8, TSerialParity::None, TSerialStopBits::One}), 10);
    EXPECT_EQ(CharBits({8, TSerialParity::Even, TSerialStopBits::One}), 11);
    EXPECT_EQ(CharBits({7, TSerialParity::Odd, TSerialStopBits::Two}), 11);
}

TEST(CharFormat, FormatsThatCannotBeMadeAreRefused) {
    std::string error;
    // Stop-bit code 1 is refused with this exact message; parity code 5 lies past space, and
    // stop-bit code 3 past two.
    EXPECT_FALSE(DecodeLineFormat(3 | 1 << 5, &error));
    EXPECT_EQ(error, "полтора стоповых бита недоступны на этой системе");
    EXPECT_FALSE(DecodeLineFormat(3 | 5 << 2, &error));
    EXPECT_FALSE(DecodeLineFormat(3 | 3 << 5, &error));
}

// The value comes from the [Com] section, whose name and key match case-insensitively. 0 to 255 is
// taken as written; an out-of-range or non-numeric value, an empty file, an empty path list or a
// missing file all give 5.
TEST(ComSettings, ByteTimeoutMultiplier) {
    // The process id keeps parallel test runs from writing the same file.
    auto path = std::filesystem::temp_directory_path() /
                ("com_settings_" + std::to_string(::getpid()) + ".ini");
    struct TCase {
        const char* Text;
        uint8_t Expected;
    };
    const TCase cases[] = {
        {"", 5},
        {"[Com]\nByteTimeoutMultiplier=0\n", 0},
        {"[com]\nbytetimeoutmultiplier=8\n", 8},
        {"[Com]\nByteTimeoutMultiplier=255\n", 255},
        {"[Com]\nByteTimeoutMultiplier=256\n", 5},
        {"[Com]\nByteTimeoutMultiplier=-1\n", 5},
        {"[Com]\nByteTimeoutMultiplier=many\n", 5},
    };
    for (const TCase& c : cases) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before it is read.
        std::ofstream(path) << c.Text;
        EXPECT_EQ(ReadByteTimeoutMultiplier({path.string()}), c.Expected) << c.Text;
    }
    std::filesystem::remove(path);
    // With no paths to look in, the default is returned.
    EXPECT_EQ(ReadByteTimeoutMultiplier({}), 5);
    EXPECT_EQ(ReadByteTimeoutMultiplier({path.string()}), 5);  // no file
}

}  // namespace
}  // namespace trelon
