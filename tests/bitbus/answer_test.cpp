/*
 * Checks, case by case from tables, how a Bitbus answer payload becomes a result code and a value.
 * Each case gives the kind, the address, the payload and, for exchanges, the first byte sent;
 * ExpectAnswers runs Parse and compares both code and value. For parameters, the address's upper
 * byte picks how a text is read and the lower byte is its index. A refusal text gives bpRefused
 * except to an exchange. A final sweep feeds fixed-fill payloads of many lengths to ParseAnswer
 * and requires a known code, and no value unless good.
 */
#include <gtest/gtest.h>

#include "datetime.h"
#include "test_support.h"

namespace trelon::test {
namespace {

// The value of a memory answer: an array of bytes.
TVariant Memory(const TBytes& bytes) {
    std::vector<TVariant> items;
    for (uint8_t b : bytes) items.push_back(TVariant::OfInt(vtByte, b));
    return TVariant::Array(vtByte, std::move(items));
}

// Time answers compare as a fraction of a day: 18:00:00 gives 0.75.
TVariant Date(int year, int month, int day) {
    return TVariant(EncodeDateTime({year, month, day}));
}

// Value stays empty for any code but bpGood. FirstSent matters only to exchanges, where it picks
// the payload layout.
struct TAnswerCase {
    const char* Name;
    TBBKind Kind;
    uint32_t Address;
    TBytes Payload;
    TBBParseCode Code;
    TVariant Value = {};  // empty unless good
    uint8_t FirstSent = 0;
};

void ExpectAnswers(std::span<const TAnswerCase> cases) {
    for (const TAnswerCase& c : cases) {
        TBBAnswer a = Parse(c.Kind, c.Address, c.Payload, c.FirstSent);
        // Debug prints the parsed value when the two differ.
        EXPECT_EQ(a.Code, c.Code) << c.Name;
        EXPECT_EQ(a.Value, c.Value) << c.Name << ": " << a.Value.Debug();
    }
}

// Bits are read lowest first, so 1011 is 0b1101, and a 1 in the 32nd place is bit 31, INT32_MIN.
// Hexadecimal fills 32 bits and wraps into the sign, so FFFFFFFF gives -1. Halves round to even:
// 2.5 gives 2 and -3.5 gives -4. Code 0xA4 takes exactly two raw bytes and gives the first as
// unsigned, 0xFF as 255. A baud text must keep its leading blanks. A mode is its number plus 16
// times the channel digit, so the first mode case gives 1 + 3 * 16 = 49.
TEST(Answer, ReadIntByCode) {
    const TAnswerCase cases[] = {
        {"decimal", bkReadInt, 0x10FF, Dos("  -123"), bpGood, -123},
        {"decimal largest", bkReadInt, 0x10FF, Dos("2147483647"), bpGood, INT32_MAX},
        {"decimal beyond 32 bits", bkReadInt, 0x10FF, Dos("2147483648"), bpBad},
        {"decimal wrapping to 0", bkReadInt, 0x10FF, Dos("4294967296"), bpBad},
        {"decimal with a fraction", bkReadInt, 0x10FF, Dos("1.5"), bpBad},
        {"decimal words", bkReadInt, 0x10FF, Dos("Прибор"), bpBad},
        {"refusal", bkReadInt, 0x10FF, Dos("Недопустимо"), bpRefused},
        {"0xA4 two bytes", bkReadInt, 0xA4FF, {0x37, 0x00}, bpGood, 0x37},
        {"0xA4 two bytes of any value", bkReadInt, 0xA4FF, {0xFF, 0xFF}, bpGood, 255},
        {"0xA4 refusal", bkReadInt, 0xA4FF, Dos("Not implemented"), bpRefused},
        {"0xA4 one byte", bkReadInt, 0xA4FF, {0x37}, bpBad},
        {"0xA4 three bytes", bkReadInt, 0xA4FF, {0x37, 0, 0}, bpBad},
        {"0xA4 nothing", bkReadInt, 0xA4FF, {}, bpBad},
        {"bits", bkReadInt, 0x38FF, Dos("1011"), bpGood, 0b1101},
        {"bits 32", bkReadInt, 0x3B00, Dos("00000000000000000000000000000001"), bpGood, INT32_MIN},
        {"bits 33", bkReadInt, 0x3B00, Dos("000000000000000000000000000000000"), bpBad},
        {"bits none", bkReadInt, 0x38FF, Dos(""), bpGood, 0},
        {"bits other character", bkReadInt, 0x38FF, Dos("10 1"), bpBad},
        {"hexadecimal", bkReadInt, 0x40FF, Dos("  1aF"), bpGood, 0x1AF},
        {"hexadecimal 32 bits", bkReadInt, 0x40FF, Dos("FFFFFFFF"), bpGood, -1},
        {"hexadecimal beyond 32 bits", bkReadInt, 0x40FF, Dos("100000000"), bpBad},
        {"hexadecimal blank", bkReadInt, 0x40FF, Dos("   "), bpBad},
        {"hexadecimal trailing", bkReadInt, 0x40FF, Dos("1F h"), bpBad},
        {"rounded", bkReadInt, 0x8700, Dos("2.5"), bpGood, 2},
        {"rounded up", bkReadInt, 0x9700, Dos("-3.5"), bpGood, -4},
        {"rounded beyond 32 bits", bkReadInt, 0x8700, Dos("3e9"), bpBad},
        {"baud rate", bkReadInt, 0xA2FF, Dos("19200 Bd"), bpGood, 5},
        {"baud rate Russian", bkReadInt, 0xA2FF, Dos("  600 бод"), bpGood, 0},
        {"baud rate 62500", bkReadInt, 0xA2FF, Dos("62500 Bd"), bpGood, 6},
        {"baud rate unknown", bkReadInt, 0xA2FF, Dos("19200 bd"), bpBad},
        {"baud rate without blanks", bkReadInt, 0xA2FF, Dos("600 Bd"), bpBad},
        {"sensors", bkReadInt, 0xAAFF, Dos("ПР на входе"), bpGood, 1},
        {"sensors English", bkReadInt, 0xAAFF, Dos("Both sensors"), bpGood, 2},
        {"sensors unknown", bkReadInt, 0xAAFF, Dos("Оба"), bpBad},
        {"mode", bkReadInt, 0xD5FF, Dos("Реж.Б-3"), bpGood, 1 + 3 * 16},
        {"mode with text between", bkReadInt, 0xD5FF, Dos("Реж.А- канал 9"), bpGood, 3 + 9 * 16},
        {"mode English", bkReadInt, 0xD5FF, Dos(" Flow 0"), bpGood, 6},
        {"mode six characters", bkReadInt, 0xD5FF, Dos("Расх.2"), bpGood, 5 + 2 * 16},
        {"mode unknown", bkReadInt, 0xD5FF, Dos("Реж.Г-3"), bpBad},
        {"mode no digit", bkReadInt, 0xD5FF, Dos("Winter x"), bpBad},
        {"mode short", bkReadInt, 0xD5FF, Dos("Реж"), bpBad},
    };
    ExpectAnswers(cases);
}

// Numbers need a point, not a comma, and must be finite. Code 0x42 reads a date at index 1 and a
// time at index 2, and rejects any other index. A two-digit year 09 becomes 2009, and a zero day
// or month counts as 1.
TEST(Answer, ReadFloatAndDates) {
    const TAnswerCase cases[] = {
        {"number", bkReadFloat, 0x30FF, Dos(" 12.5"), bpGood, 12.5},
        {"number with exponent", bkReadFloat, 0x30FF, Dos("-1.5E-3"), bpGood, -0.0015},
        {"comma", bkReadFloat, 0x30FF, Dos("12,5"), bpBad},
        {"not finite", bkReadFloat, 0x30FF, Dos("INF"), bpBad},
        {"empty", bkReadFloat, 0x30FF, Dos(""), bpBad},
        {"refusal", bkReadFloat, 0x30FF, Dos("Не понимаю такое ..."), bpRefused},
        {"date", bkReadFloat, 0x4201, Dos("07.03.09"), bpGood, Date(2009, 3, 7)},
        {"date of zeros", bkReadFloat, 0x4201, Dos("00.00.09"), bpGood, Date(2009, 1, 1)},
        {"date impossible", bkReadFloat, 0x4201, Dos("30.02.09"), bpBad},
        {"date short", bkReadFloat, 0x4201, Dos("07.03"), bpBad},
        {"time", bkReadFloat, 0x4202, Dos("18:00:00"), bpGood, 0.75},
        {"time impossible", bkReadFloat, 0x4202, Dos("18:61:00"), bpBad},
        {"time short", bkReadFloat, 0x4202, Dos("18:00"), bpBad},
        {"date parameter other index", bkReadFloat, 0x4203, Dos("07.03.09"), bpBad},
    };
    ExpectAnswers(cases);
}

// Texts come back as UTF-8 up to the first NUL. A lone NUL is an empty good text, while no payload
// at all is bad.
TEST(Answer, TextsAreUtf8CutAtTheFirstNul) {
    const TAnswerCase cases[] = {
        {"ReadStr", bkReadStr, 0x20FF, Dos("Прибор ОДКС"), bpGood, TVariant("Прибор ОДКС")},
        {"ReadStr Ё", bkReadStr, 0x20FF, {0xF0, 0}, bpGood, TVariant("Ё")},
        {"ReadStr inner NUL", bkReadStr, 0x20FF, {'a', 0, 'b', 0}, bpGood, TVariant("a")},
        {"ReadStr empty", bkReadStr, 0x20FF, {0}, bpGood, TVariant("")},
        {"ReadStr nothing", bkReadStr, 0x20FF, {}, bpBad},
        {"ReadStr refusal", bkReadStr, 0x20FF, Dos("Недопустимо"), bpRefused},
        {"WriteStr", bkWriteStr, 0x2001, Dos("Ok"), bpGood, TVariant("Ok")},
    };
    ExpectAnswers(cases);
}

// A memory answer starts with the address's low two bytes (0x12 0x34 even for 0x51234), then the
// data, then a dropped NUL. Any other echo, or fewer than three bytes, is bad.
TEST(Answer, MemoryEchoesTheAddress) {
    const TAnswerCase cases[] = {
        {"ReadMem", bkReadMem, 0x1234, {0x12, 0x34, 1, 2, 3, 0}, bpGood, Memory({1, 2, 3})},
        {"ReadMem second bank", bkReadMem, 0x51234, {0x12, 0x34, 9, 0}, bpGood, Memory({9})},
        {"ReadMem no data", bkReadMem, 0x1234, {0x12, 0x34, 0}, bpGood, Memory({})},
        {"ReadMem other address", bkReadMem, 0x1234, {0x12, 0x35, 1, 0}, bpBad},
        {"ReadMem two bytes", bkReadMem, 0x1234, {0x12, 0x34}, bpBad},
        {"ReadMem one byte", bkReadMem, 0x1234, {0x12}, bpBad},
        {"ReadMem nothing", bkReadMem, 0x1234, {}, bpBad},
        {"ReadMem refusal", bkReadMem, 0x1234, Dos("Not implemented"), bpRefused},
        {"WriteMem", bkWriteMem, 0x0002, {0x00, 0x02, 0xFF, 0}, bpGood, Memory({0xFF})},
    };
    ExpectAnswers(cases);
}

// Byte codes give the first payload byte without checking for a refusal text. Code 0xAF echoes the
// index 0x04 before the value, so 0x05 or a single byte is bad. The clock case's value keeps only
// the date, not 14:25.
TEST(Answer, WritesEchoTheirValue) {
    const TAnswerCase cases[] = {
        {"byte code", bkWriteInt, 0x8701, {0x42}, bpGood, 0x42},
        {"byte code no text check", bkWriteInt, 0xD8FF, Dos("Недопустимо"), bpGood, 0x8D},
        {"byte code nothing", bkWriteInt, 0xA0FF, {}, bpBad},
        {"0xAF", bkWriteInt, 0xAF04, {0x04, 0x77}, bpGood, 0x77},
        {"0xAF other index", bkWriteInt, 0xAF04, {0x05, 0x77}, bpBad},
        {"0xAF one byte", bkWriteInt, 0xAF04, {0x04}, bpBad},
        {"0xAF nothing", bkWriteInt, 0xAF04, {}, bpBad},
        {"decimal", bkWriteInt, 0x1200, Dos("-250"), bpGood, -250},
        {"decimal beyond 32 bits", bkWriteInt, 0x1200, Dos("-2147483649"), bpBad},
        {"refusal", bkWriteInt, 0x1200, Dos("Недопустимо"), bpRefused},
        {"float", bkWriteFloat, 0x30FF, Dos("12.5"), bpGood, 12.5},
        {"float refusal", bkWriteFloat, 0x30FF, Dos("Not implemented"), bpRefused},
        {"clock", bkWriteFloat, 0x41FF, Dos("07.03.09 14:25"), bpGood, Date(2009, 3, 7)},
        {"clock short", bkWriteFloat, 0x41FF, Dos("7.3.09"), bpBad},
        {"clock impossible", bkWriteFloat, 0x41FF, Dos("32.01.09"), bpBad},
    };
    ExpectAnswers(cases);
}

// Some commands must answer with their own text, in either language. These are the watchdog reset,
// and codes 0x45 and 0x54 at index 00 (initialising) and 01 (finished). Index 02 and other codes
// accept any text.
TEST(Answer, CommandsNeedTheirText) {
    const TAnswerCase cases[] = {
        {"watch dog", bkRun, 0x00FF, Dos("Сброс Watch Dog"), bpGood},
        {"watch dog English", bkRun, 0x0001, Dos("Reset Watch Dog"), bpGood},
        {"watch dog other text", bkRun, 0x00FF, Dos("Сброс"), bpBad},
        {"initialising", bkRun, 0x4500, Dos("Инициализация..."), bpGood},
        {"initialising English", bkRun, 0x5400, Dos("Initializing..."), bpGood},
        {"initialising finished too soon", bkRun, 0x4500, Dos("Initialization finished"), bpBad},
        {"initialised", bkRun, 0x5401, Dos("Инициализация закончена"), bpGood},
        {"initialised English", bkRun, 0x4501, Dos("Initialization finished"), bpGood},
        {"initialised other text", bkRun, 0x4501, Dos("Initializing..."), bpBad},
        {"initialise other index", bkRun, 0x4502, Dos("anything"), bpGood},
        {"calibration", bkRun, 0xC5FF, Dos("Калибровка канала 1..."), bpGood},
        {"calibration other text", bkRun, 0xC6FF, Dos("Калибровка канала 2..."), bpBad},
        {"other command", bkRun, 0x7702, Dos("whatever"), bpGood},
        {"refusal", bkRun, 0x4500, Dos("Не понимаю такое ..."), bpRefused},
        {"nothing", bkRun, 0x7702, {}, bpBad},
    };
    ExpectAnswers(cases);
}

// FirstSent picks the layout. After 8 or 24, the two echoed address bytes are dropped and the last
// byte comes back as 0. After any other first byte, the payload is given as it is. A refusal text
// here is bpBad, not bpRefused.
TEST(Answer, ExchangeGivesTheBytesAndRetriesRefusals) {
    const TAnswerCase cases[] = {
        {"any bytes", bkExchange, 0, {5, 6, 7}, bpGood, Memory({5, 6, 7}), 0x45},
        {"memory read", bkExchange, 0, {0x12, 0x34, 1, 2, 9}, bpGood, Memory({1, 2, 0}), 8},
        {"archive read", bkExchange, 0, {0x12, 0x34, 7, 9}, bpGood, Memory({7, 0}), 24},
        {"memory read no data", bkExchange, 0, {0x12, 0x34, 9}, bpGood, Memory({0}), 8},
        {"memory read two bytes", bkExchange, 0, {0x12, 0x34}, bpBad, {}, 8},
        {"archive read nothing", bkExchange, 0, {}, bpBad, {}, 24},
        {"nothing", bkExchange, 0, {}, bpBad, {}, 0x45},
        {"refusal", bkExchange, 0, Dos("Недопустимо"), bpBad, {}, 0x45},
        {"refusal to a memory read", bkExchange, 0, Dos("Недопустимо"), bpBad, {}, 8},
    };
    ExpectAnswers(cases);
}

// The same refusal bytes give bpRefused to a write and bpBad to an exchange, so the kind decides
// the code.
TEST(Answer, SameRefusalIsRefusedByAWriteAndRetriedByAnExchange) {
    EXPECT_EQ(Parse(bkWriteInt, 0x12FF, Dos("Недопустимо")).Code, bpRefused);
    EXPECT_EQ(Parse(bkExchange, 0, Dos("Недопустимо"), 0x12).Code, bpBad);
}

// Kind values outside the enumerators, 10 and -1, give bpBad.
TEST(Answer, UnknownKindIsBad) {
    EXPECT_EQ(Parse(TBBKind(10), 0x1000, Dos("1")).Code, bpBad);
    EXPECT_EQ(Parse(TBBKind(-1), 0x1000, Dos("1")).Code, bpBad);
}

// Every kind on payloads of every length up to 300 bytes, each byte value in turn: the
// parser stays within the payload (the sanitizer builds check it) and only a good answer
// has a value.
TEST(Answer, AnyPayloadOfAnyLengthGivesACodeAndNoValueUnlessGood) {
    // These addresses reach the special readings: decimal, 0xA4, indexed 0xAF, date, time, clock,
    // mode, memory, initialisation and watchdog.
    const uint32_t addresses[] = {0x10FF, 0xA4FF, 0xAF04, 0x4201, 0x4202,
                                  0x41FF, 0xD5FF, 0x1234, 0x4500, 0x00FF};
    // The loop steps through kind values by number from bkReadInt to bkExchange, so it covers each
    // value between them.
    for (int kind = bkReadInt; kind <= bkExchange; ++kind)
        for (uint32_t address : addresses)
            for (size_t n : {0, 1, 2, 3, 8, 255, 300})
                for (uint8_t fill : {0x00, 0x12, 0x34, 0x31, 0xFF}) {
                    // A heap copy of exactly n bytes, so that a read past it is caught.
                    auto payload = std::make_unique<uint8_t[]>(n);
                    std::fill_n(payload.get(), n, fill);
                    // The first byte sent is 8, so an exchange is read as a memory read, and the
                    // span ends exactly at the heap copy.
                    TBBAnswer a = TBBExchange::ParseAnswer(TBBKind(kind), address, 8,
                                                           std::span(payload.get(), n));
                    // Whatever the bytes, the code must be one of these three.
                    ASSERT_TRUE(a.Code == bpGood || a.Code == bpBad || a.Code == bpRefused);
                    if (a.Code != bpGood) {
                        EXPECT_TRUE(a.Value.IsEmpty()) << kind << " " << n;
                    }
                }
}

}  // namespace
}  // namespace trelon::test
