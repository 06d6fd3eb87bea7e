/*
 * Tests how MakeRequest lays out request frames for each kind and each parameter code treated
 * specially. The request frame test compares Frame's bytes with hand-written ones, to which
 * WithChecksum appends the checksum. Byte 0 is the length of the whole frame including the
 * checksum, so {3, 0x10} plus its checksum is 3 bytes. Further tests cover writing at a buffer
 * position, the zeroed spare byte after the frame, and refusal when the frame would not fit.
 */
#include <gtest/gtest.h>

#include "datetime.h"
#include "test_support.h"

namespace trelon::test {
namespace {

// The address carries the parameter code in its high byte and the index in its low byte, with 0xFF
// for no index.
struct TFrameCase {
    const char* Name;
    TBBKind Kind;
    uint32_t Address;
    TVariant Value;
    int32_t MemLength;
    TBytes Expected;  // without the checksum
};

// The caller gives the length byte. It must count the length byte, the head, the text, the 0
// terminator and the checksum: for Text(9, {0x12, 1}, "-250") that is 1+2+4+1+1 = 9.
TBytes Text(uint8_t length, TBytes head, const std::string& text) {
    TBytes out{length};
    for (uint8_t b : head) out.push_back(b);
    for (char c : text) out.push_back(uint8_t(c));
    out.push_back(0);
    return out;
}

// In the rows, code 0xA4 always sends index 0. Date index 1 reads with code 0x42 and time index 2
// with 0x43, both with index 0. ReadMem sends 8, or 24 for addresses past 16 bits or negative
// ones, then the address and one space per byte wanted. WriteMem sends 9 or 25, then each
// element's low byte.
TEST(RequestFrame, EveryKindAndEverySpecialCode) {
    // WriteInt codes differ in layout. 0x80 sends the low byte alone, or the index and both bytes.
    // 0x87 and 0xD8 send the value before the index (0xFF for none), while 0xAF, 0x9F and 0xA8
    // send the index first. 0x89 turns the value into the index, with 255 meaning none. Other
    // codes send decimal text, with doubles rounded half to even. WriteFloat has its own layouts:
    // 0x41 sends clock digits, several codes send the rounded low byte as the index, 0xD2 sends
    // ten times the value as text, and others send FormatBusReal text. Characters missing from the
    // code page become '?'.
    const TFrameCase cases[] = {
        // Plain frames: no index, or one.
        {"ReadInt no index", bkReadInt, 0x10FF, {}, 0, {3, 0x10}},
        {"ReadInt index", bkReadInt, 0x1005, {}, 0, {4, 0x10, 5}},
        {"ReadInt 0xA4 index always 0", bkReadInt, 0xA4FF, {}, 0, {4, 0xA4, 0}},
        {"ReadInt 0xA4 index 7", bkReadInt, 0xA407, {}, 0, {4, 0xA4, 0}},
        {"ReadFloat plain", bkReadFloat, 0x30FF, {}, 0, {3, 0x30}},
        {"ReadFloat date", bkReadFloat, 0x4201, {}, 0, {4, 0x42, 0}},
        {"ReadFloat time", bkReadFloat, 0x4202, {}, 0, {4, 0x43, 0}},
        {"ReadStr", bkReadStr, 0x2003, {}, 0, {4, 0x20, 3}},
        {"Run", bkRun, 0x4500, {}, 0, {4, 0x45, 0}},
        {"Run no index", bkRun, 0x00FF, {}, 0, {3, 0x00}},
        // Memory: bank 1 and the second bank.
        {"ReadMem", bkReadMem, 0x1234, {}, 3, {9, 8, 0x12, 0x34, 0x20, 0x20, 0x20, 0}},
        {"ReadMem bank 2", bkReadMem, 0x11234, {}, 1, {7, 24, 0x12, 0x34, 0x20, 0}},
        {"ReadMem negative address", bkReadMem, 0xFFFF0001, {}, 0, {6, 24, 0x00, 0x01, 0}},
        {"ReadMem nothing", bkReadMem, 0x0010, {}, 0, {6, 8, 0x00, 0x10, 0}},
        {"WriteMem",
         bkWriteMem,
         0x0102,
         ByteArray({0xAA, 0x1FF}),
         0,
         {8, 9, 0x01, 0x02, 0xAA, 0xFF, 0}},
        {"WriteMem bank 2", bkWriteMem, 0x10000, ByteArray({5}), 0, {7, 25, 0, 0, 5, 0}},
        // WriteInt.
        {"WriteInt 0x80 no index", bkWriteInt, 0x80FF, 0x1234, 0, {5, 0x80, 0x34, 0}},
        {"WriteInt 0x80 index", bkWriteInt, 0x8002, 0x1234, 0, {7, 0x80, 2, 0x12, 0x34, 0}},
        {"WriteInt 0x87 value first", bkWriteInt, 0x8703, 0x1FE, 0, {6, 0x87, 0xFE, 3, 0}},
        {"WriteInt 0xD8 value first", bkWriteInt, 0xD8FF, 9, 0, {6, 0xD8, 9, 0xFF, 0}},
        {"WriteInt 0xAF index first", bkWriteInt, 0xAF04, 0x77, 0, {6, 0xAF, 4, 0x77, 0}},
        {"WriteInt 0x9F index first", bkWriteInt, 0x9F01, 2, 0, {6, 0x9F, 1, 2, 0}},
        {"WriteInt 0xA8 index first", bkWriteInt, 0xA801, -1, 0, {6, 0xA8, 1, 0xFF, 0}},
        {"WriteInt 0x89 value as index", bkWriteInt, 0x89FF, 0x105, 0, {4, 0x89, 5}},
        {"WriteInt 0x89 value 255", bkWriteInt, 0x8900, 255, 0, {3, 0x89}},
        {"WriteInt as text", bkWriteInt, 0x1201, -250, 0, Text(9, {0x12, 1}, "-250")},
        {"WriteInt as text no index", bkWriteInt, 0x12FF, 7, 0, Text(5, {0x12}, "7")},
        {"WriteInt from a double", bkWriteInt, 0x12FF, 2.5, 0, Text(5, {0x12}, "2")},
        // WriteFloat.
        {"WriteFloat clock",
         bkWriteFloat,
         0x41FF,
         TVariant::Date(EncodeDateTime({2009, 3, 7, 14, 25, 36})),
         0,
         {17, 0x41, 6, 3, 5, 2, 4, 1, 7, 0, 3, 0, 9, 0, 0, 0}},
        {"WriteFloat rounded index", bkWriteFloat, 0x8801, 2.5, 0, {4, 0x88, 2}},
        {"WriteFloat rounded up", bkWriteFloat, 0x9F00, 3.5, 0, {4, 0x9F, 4}},
        {"WriteFloat rounded low byte", bkWriteFloat, 0x9200, 258.0, 0, {4, 0x92, 2}},
        {"WriteFloat rounded to 255", bkWriteFloat, 0x9800, 255.0, 0, {3, 0x98}},
        {"WriteFloat 0x9D", bkWriteFloat, 0x9D03, 42.0, 0, {6, 0x9D, 3, 0xFF, 0}},
        {"WriteFloat 0xD2 times 10", bkWriteFloat, 0xD2FF, 1.25, 0, Text(8, {0xD2}, "12.5")},
        {"WriteFloat as text", bkWriteFloat, 0x3001, -0.5, 0, Text(9, {0x30, 1}, "-0.5")},
        {"WriteFloat large", bkWriteFloat, 0x30FF, 1e20, 0, Text(8, {0x30}, "1E20")},
        // WriteStr in Windows-1251 without conversion.
        {"WriteStr", bkWriteStr, 0x2001, TVariant("Ок"), 0, {7, 0x20, 1, 0xCE, 0xEA, 0}},
        {"WriteStr no index", bkWriteStr, 0x20FF, TVariant("ab"), 0, {6, 0x20, 'a', 'b', 0}},
        {"WriteStr empty", bkWriteStr, 0x20FF, TVariant(""), 0, {4, 0x20, 0}},
        {"WriteStr not in the code page",
         bkWriteStr,
         0x20FF,
         TVariant("€✓"),
         0,
         {6, 0x20, 0x88, '?', 0}},
        // Exchange: the elements are the code and body.
        {"Exchange", bkExchange, 0, ByteArray({0x45, 0x00}), 0, {4, 0x45, 0x00}},
        {"Exchange low bytes", bkExchange, 0, ByteArray({0x101, 0x2FF}), 0, {4, 0x01, 0xFF}},
    };
    // Expected bytes get their checksum from the codec's own Checksum, which the checksum tests
    // cover separately.
    for (const TFrameCase& c : cases)
        EXPECT_EQ(Frame(c.Kind, c.Address, c.Value, c.MemLength), WithChecksum(c.Expected))
            << c.Name;
}

// Three bytes: length, code and checksum, where 0xED is the negation of 3 XOR 0x10 = 0x13.
TEST(RequestFrame, ReadIntWithoutIndexIsTheShortestFrame) {
    EXPECT_EQ(Frame(bkReadInt, 0x10FF), (TBytes{3, 0x10, 0xED}));
}

// Starting at position 3, the frame 4, 0x10, 5 gets checksum 0xEF (negated 0x11), and the spare
// byte at position 7 is set to 0. The returned count excludes the spare byte, and position 8 is
// left untouched.
TEST(RequestFrame, IsWrittenFromThePositionWithOneSpareByte) {
    std::array<uint8_t, 16> buffer;
    buffer.fill(0x55);
    size_t n = TBBExchange::MakeRequest(bkReadInt, 0x1005, {}, 0, buffer, 3);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(TBytes(buffer.begin(), buffer.begin() + 9),
              (TBytes{0x55, 0x55, 0x55, 4, 0x10, 5, 0xEF, 0, 0x55}));
}

// Positions 4 and 9 are both refused, the second past the buffer's end, and the buffer staying all
// 0x55 shows that neither partly wrote. Position 3 leaves exactly the 5 bytes needed.
TEST(RequestFrame, ThatDoesNotFitItsBufferIsRefusedAndNothingIsWritten) {
    std::array<uint8_t, 8> buffer;
    buffer.fill(0x55);
    // 4 frame bytes and the spare byte need 5; from position 4 only 4 are left.
    EXPECT_THROW(TBBExchange::MakeRequest(bkReadInt, 0x1005, {}, 0, buffer, 4), EBBRequestError);
    EXPECT_THROW(TBBExchange::MakeRequest(bkReadInt, 0x1005, {}, 0, buffer, 9), EBBRequestError);
    for (uint8_t b : buffer) EXPECT_EQ(b, 0x55);
    EXPECT_EQ(TBBExchange::MakeRequest(bkReadInt, 0x1005, {}, 0, buffer, 3), 4u);
}

}  // namespace
}  // namespace trelon::test
