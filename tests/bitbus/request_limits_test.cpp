/*
 * Tests where MakeRequest stops. The request limits test builds each kind at the largest size its
 * length byte allows and refuses one byte more, refuses with a non-empty reason the requests that
 * have no valid frame, and frames the clock across years 1 to 9999. Requests go through Frame,
 * whose buffer is far larger than 255 bytes, so refusals here come from the codec's own limits.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "datetime.h"
#include "test_support.h"

namespace trelon::test {
namespace {

// A text of that many x characters, one byte each after conversion.
TVariant Text(size_t bytes) {
    return TVariant(std::string(bytes, 'x'));
}

struct TLimitCase {
    const char* Name;
    TBBKind Kind;
    uint32_t Address;
    TVariant Value;
    int32_t MemLength;
    // Zero marks a row whose request must be refused.
    size_t Length;  // of the frame; 0: refused
};

// The largest request of each kind fits the length byte; one more byte would wrap it.
TEST(RequestLimits, TheLargestFrameFitsTheLengthByteAndOneMoreIsRefused) {
    // 250 two-byte UTF-8 letters, 500 bytes of UTF-8, yet framed like 250 ASCII characters. This
    // shows the limit is counted in code-page bytes.
    std::string cyrillic;
    for (int k = 0; k < 250; ++k) cyrillic += "ж";  // one byte each in the code page
    // The sizes follow the layouts. ReadMem has 6 fixed bytes plus one per byte read, so 249 gives
    // 255. WriteStr with an index has 5 fixed bytes plus the text, so 250 gives 255; without an
    // index it has 4, so 251 gives 255. Exchange has 2 fixed bytes plus its elements, so 253 gives
    // 255. WriteMem stops at 248 elements, a 254-byte frame.
    const TLimitCase cases[] = {
        {"ReadMem 249", bkReadMem, 0x0100, {}, 249, 255},
        {"ReadMem 250", bkReadMem, 0x0100, {}, 250, 0},
        {"WriteMem 248", bkWriteMem, 0x0100, FilledArray(248, 1), 0, 254},
        {"WriteMem 249", bkWriteMem, 0x0100, FilledArray(249, 1), 0, 0},
        {"WriteStr 250", bkWriteStr, 0x2001, Text(250), 0, 255},
        {"WriteStr 251", bkWriteStr, 0x2001, Text(251), 0, 0},
        {"WriteStr no index 251", bkWriteStr, 0x20FF, Text(251), 0, 255},
        {"WriteStr no index 252", bkWriteStr, 0x20FF, Text(252), 0, 0},
        {"WriteStr 250 Cyrillic", bkWriteStr, 0x2001, TVariant(cyrillic), 0, 255},
        {"Exchange 253", bkExchange, 0, FilledArray(253, 1), 0, 255},
        {"Exchange 254", bkExchange, 0, FilledArray(254, 1), 0, 0},
        {"Exchange 1000", bkExchange, 0, FilledArray(1000, 1), 0, 0},
    };
    for (const TLimitCase& c : cases) {
        // A refused row must throw; a built one must have the expected size, with its length byte
        // agreeing.
        if (c.Length == 0) {
            EXPECT_THROW(Frame(c.Kind, c.Address, c.Value, c.MemLength), EBBRequestError) << c.Name;
            continue;
        }
        TBytes frame = Frame(c.Kind, c.Address, c.Value, c.MemLength);
        EXPECT_EQ(frame.size(), c.Length) << c.Name;
        EXPECT_EQ(frame[0], c.Length) << c.Name;
    }
}

// Two dimensions where a one-dimensional byte array is needed.
TVariant TwoDimensional() {
    return TVariant::Array(vtVariant, std::vector<TVarBound>{{0, 2}, {0, 2}});
}

// One dimension, but not starting at index 0.
TVariant FromOne() {
    return TVariant::Array(vtVariant, std::vector<TVarBound>{{1, 2}});
}

// A number followed by a text element.
TVariant WithText() {
    return TVariant::Array(vtVariant, std::vector<TVariant>{TVariant(1), TVariant("zz")});
}

// Requests that have no frame are refused with a reason, whatever their kind.
TEST(RequestLimits, RequestsWithoutAFrameAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TLimitCase cases[] = {
        {"ReadMem negative length", bkReadMem, 0x0100, {}, -1, 0},
        {"ReadMem most negative length", bkReadMem, 0x0100, {}, INT32_MIN, 0},
        {"Exchange empty", bkExchange, 0, FilledArray(0), 0, 0},
        {"Exchange not an array", bkExchange, 0, TVariant(5), 0, 0},
        {"Exchange text", bkExchange, 0, TVariant("abc"), 0, 0},
        {"Exchange two dimensions", bkExchange, 0, TwoDimensional(), 0, 0},
        {"Exchange indexed from 1", bkExchange, 0, FromOne(), 0, 0},
        {"Exchange text element", bkExchange, 0, WithText(), 0, 0},
        {"WriteMem not an array", bkWriteMem, 0x0100, TVariant(5), 0, 0},
        {"WriteMem indexed from 1", bkWriteMem, 0x0100, FromOne(), 0, 0},
        {"ReadFloat date index 0", bkReadFloat, 0x4200, {}, 0, 0},
        {"ReadFloat date index 3", bkReadFloat, 0x4203, {}, 0, 0},
        {"ReadFloat date no index", bkReadFloat, 0x42FF, {}, 0, 0},
        {"WriteFloat NaN", bkWriteFloat, 0x30FF, nan, 0, 0},
        {"WriteFloat infinity", bkWriteFloat, 0x30FF, -inf, 0, 0},
        {"WriteFloat NaN not sent", bkWriteFloat, 0x9D01, nan, 0, 0},
        {"WriteFloat 0xD2 overflows", bkWriteFloat, 0xD2FF, 1e308, 0, 0},
        {"WriteFloat index beyond 32 bits", bkWriteFloat, 0x8800, 1e12, 0, 0},
        {"WriteFloat index NaN", bkWriteFloat, 0x8800, nan, 0, 0},
        {"WriteFloat clock NaN", bkWriteFloat, 0x41FF, nan, 0, 0},
        {"WriteFloat clock beyond year 9999", bkWriteFloat, 0x41FF, 3e6, 0, 0},
        {"WriteFloat clock before year 1", bkWriteFloat, 0x41FF, -7e5, 0, 0},
        {"WriteFloat text value", bkWriteFloat, 0x30FF, TVariant("abc"), 0, 0},
        {"WriteInt beyond 32 bits", bkWriteInt, 0x12FF, 1e10, 0, 0},
        {"WriteInt text value", bkWriteInt, 0x12FF, TVariant("12a"), 0, 0},
        {"WriteStr array value", bkWriteStr, 0x20FF, FilledArray(2), 0, 0},
        {"ReadInt address beyond 16 bits", bkReadInt, 0x10010, {}, 0, 0},
        {"unknown kind", TBBKind(10), 0x1000, {}, 0, 0},
        {"negative kind", TBBKind(-1), 0x1000, {}, 0, 0},
    };
    // ADD_FAILURE is reached only when Frame returns; an exception of another type escapes and
    // fails the whole test.
    for (const TLimitCase& c : cases) {
        try {
            Frame(c.Kind, c.Address, c.Value, c.MemLength);
            ADD_FAILURE() << c.Name << ": framed";
        } catch (const EBBRequestError& e) {
            EXPECT_STRNE(e.what(), "") << c.Name;
        }
    }
}

// Frame byte 12 holds the year's units, byte 13 its tens and byte 7 the hour's tens. The dates
// cover both calendar ends and one before 1900.
TEST(RequestLimits, ClockDatesAcrossTheCalendarAreFramed) {
    for (TDateParts d : {TDateParts{1, 1, 1}, TDateParts{9999, 12, 31, 23, 59, 59},
                         TDateParts{1899, 12, 29, 6, 0, 0}}) {
        TBytes frame = Frame(bkWriteFloat, 0x41FF, TVariant::Date(EncodeDateTime(d)));
        ASSERT_EQ(frame.size(), 17u) << d.Year;
        EXPECT_EQ(frame[12], d.Year % 10) << d.Year;
        EXPECT_EQ(frame[13], d.Year / 10 % 10) << d.Year;
        EXPECT_EQ(frame[7], d.Hour / 10) << d.Year;
    }
}

}  // namespace
}  // namespace trelon::test
