/*
 * Tests the bus layer's conversions between numbers, dates and times and their line text:
 * formatting and reading reals, reading 32-bit integers, rounding to int32, reading dd.mm.yy dates
 * and hh:mm:ss times, and splitting a date-time into clock digits. Most tests walk a table of
 * cases and check the success flag for every row, but the output value only where reading
 * succeeds. Outputs are preset to -1, so a success that leaves the output unwritten shows up as a
 * mismatch.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "bus_date.h"
#include "bus_number.h"
#include "datetime.h"

namespace trelon::test {
namespace {

// The rows pin up to 15 significant digits and fixed notation wherever it fits. Otherwise the
// exponent form is used, with an upper-case E and no plus sign or leading zeros. For example,
// 123456789012345 has 15 digits and stays fixed, while 1e15 would need 16 and becomes 1E15. Small
// values split the same way: 0.0001 stays fixed, but 1.5e-7 becomes 1.5E-7. Negative zero prints
// as plain 0.
TEST(BusReal, IsTheShortestTextWithAPoint) {
    struct TCase {
        double X;
        const char* Text;
    };
    const TCase cases[] = {
        {12.5, "12.5"},
        {-0.001, "-0.001"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},  // 15 significant digits
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},  // fixed would need 16 digits
        {-2.5e20, "-2.5E20"},
        {0.0001, "0.0001"},
        {1.5e-7, "1.5E-7"},
        {1e-300, "1E-300"},
    };
    // The row's text is streamed as the failure message so a mismatch names its row.
    for (const TCase& c : cases) EXPECT_EQ(FormatBusReal(c.X), c.Text) << c.Text;
}

// Under a locale with a decimal comma (the C one where the system has it, and the C++ one
// always) the line's numbers keep their point.
TEST(BusReal, KeepsThePointInALocaleWithAComma) {
    // setlocale returns a static string that the next setlocale call may overwrite, so it is
    // copied before the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // The first name the system knows wins; if it knows none, the C locale keeps its point and
    // only the C++ locale below has a comma.
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    // A facet with a comma for the decimal point, so the C++ global locale has a comma on every
    // system.
    struct TComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the new facet. This locale has no name, so making it global
    // leaves the C locale alone. The returned previous locale is kept so it can be restored.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new TComma));
    // All results are captured before either locale is restored, and every check comes after the
    // restore, so no check runs while the comma locales are still in force.
    const std::string text = FormatBusReal(12.5);
    double point = 0, comma = 0;
    const bool readPoint = ParseBusReal("12.5", point), readComma = ParseBusReal("12,5", comma);
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "12.5");
    EXPECT_TRUE(readPoint);
    EXPECT_EQ(point, 12.5);
    // The comma form is refused, so reading ignores the locale's decimal comma.
    EXPECT_FALSE(readComma);
}

// Surrounding spaces, a single plus and an exponent are accepted. Empty or all-space text, commas,
// trailing units, inf and nan, hex and values that overflow a double (1e999) are refused.
TEST(BusReal, ReadsOnlyFiniteDecimalNumbers) {
    struct TCase {
        const char* Text;
        bool Ok;
        double X;
    };
    const TCase cases[] = {
        {"12.5", true, 12.5}, {"  -3.25 ", true, -3.25}, {"1E3", true, 1000}, {"7", true, 7},
        {"", false, 0},       {"   ", false, 0},         {"12,5", false, 0},  {"1.5 m3", false, 0},
        {"inf", false, 0},    {"nan", false, 0},         {"+1.5", true, 1.5}, {"+-1.5", false, 0},
        {"+", false, 0},      {"1e999", false, 0},       {"0x10", false, 0},
    };
    for (const TCase& c : cases) {
        double x = -1;
        EXPECT_EQ(ParseBusReal(c.Text, x), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(x, c.X) << c.Text;
        }
    }
}

// Bounds are checked, not wrapped: 2147483648 is one past INT32_MAX, and 4294967296 is 2^32, which
// would cut to 0 in 32 bits. Points, currency signs, hex prefixes and inner spaces are refused.
TEST(BusInt, ReadsDecimal32BitIntegersWithoutWrapping) {
    struct TCase {
        const char* Text;
        bool Ok;
        int32_t V;
    };
    const TCase cases[] = {
        {"42", true, 42},
        {" -17 ", true, -17},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  // one beyond: never wraps to a negative number
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"4294967296", false, 0},  // would wrap to 0
        {"12.0", false, 0},
        {"$10", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
        {"1 2", false, 0},
    };
    for (const TCase& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(ParseBusInt(c.Text, v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.V) << c.Text;
        }
    }
}

// Ties go to the even neighbour: 2.5→2, 3.5→4, -2.5→-2. The range is checked after rounding, so
// 2147483647.5 ties up to 2147483648 and is refused. By contrast, -2147483648.5 ties to
// -2147483648, which is in range. NaN, infinity and 1e300 are refused.
TEST(RoundToInt32, RoundsTiesToEvenWithin32Bits) {
    struct TCase {
        double X;
        bool Ok;
        int32_t V;
    };
    const TCase cases[] = {
        {2.5, true, 2},
        {3.5, true, 4},
        {-2.5, true, -2},
        {2.4999, true, 2},
        {2147483647.4, true, INT32_MAX},
        {2147483647.5, false, 0},
        {-2147483648.5, true, INT32_MIN},  // tie to the even one
        {-2147483649.0, false, 0},
        {1e300, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const TCase& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(RoundToInt32(c.X, v), c.Ok) << c.X;
        if (c.Ok) {
            EXPECT_EQ(v, c.V) << c.X;
        }
    }
}

// The two-digit year lands in the 2000s (09→2009, 99→2099). At least 8 characters are needed, and
// anything after them is ignored. A leading space in the day is accepted, and day or month 0
// becomes 1. Impossible calendar dates, letters and a minus sign are refused. The value is
// compared with EncodeDateTime of the same date.
TEST(BusDate, ReadsDayMonthYearAndRefusesWhatIsNoDate) {
    struct TCase {
        const char* Text;
        bool Ok;
        TDateParts Date;
    };
    const TCase cases[] = {
        {"07.03.09", true, {2009, 3, 7}},
        {"00.00.09", true, {2009, 1, 1}},  // day and month 0 are taken as 1
        {"29.02.08", true, {2008, 2, 29}},
        {"31.12.99", true, {2099, 12, 31}},
        {" 7.03.09", true, {2009, 3, 7}},
        {"07.03.09 extra", true, {2009, 3, 7}},
        {"29.02.09", false, {}},  // not a leap year
        {"31.04.09", false, {}},
        {"01.13.09", false, {}},
        {"07.03.0", false, {}},  // shorter than 8 characters
        {"", false, {}},
        {"ab.cd.ef", false, {}},
        {"07.-3.09", false, {}},
    };
    for (const TCase& c : cases) {
        double x = -1;
        EXPECT_EQ(ParseBusDate(c.Text, x), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(x, EncodeDateTime(c.Date)) << c.Text;
        }
    }
}

// Noon is exactly 0.5. For 23:59:59 the check goes through TimeToMilliseconds (86399 s × 1000),
// since 86399/86400 is not exact as a double.
TEST(BusTime, ReadsAFractionOfADay) {
    double x = -1;
    ASSERT_TRUE(ParseBusTime("12:00:00", x));
    EXPECT_EQ(x, 0.5);
    ASSERT_TRUE(ParseBusTime("23:59:59", x));
    EXPECT_EQ(TimeToMilliseconds(x), 86399000);
    for (const char* bad : {"24:00:00", "12:60:00", "12:00:60", "12:00:0", "xx:00:00", ""})
        EXPECT_FALSE(ParseBusTime(bad, x)) << bad;
}

// For 2009-03-07 14:25:36 the digits run seconds 6,3; minutes 5,2; hours 4,1; day 7,0; month 3,0;
// year 9,0, each as units then tens. NaN and ±1e10, far outside the calendar, are refused.
TEST(ClockDigits, AreUnitsThenTensFromSecondsToYear) {
    std::array<uint8_t, 12> d{};
    ASSERT_TRUE(ClockDigits(EncodeDateTime({2009, 3, 7, 14, 25, 36}), d));
    EXPECT_EQ(d, (std::array<uint8_t, 12>{6, 3, 5, 2, 4, 1, 7, 0, 3, 0, 9, 0}));
    ASSERT_TRUE(ClockDigits(EncodeDateTime({1999, 12, 31, 23, 59, 59}), d));
    EXPECT_EQ(d, (std::array<uint8_t, 12>{9, 5, 9, 5, 3, 2, 1, 3, 2, 1, 9, 9}));
    for (double bad : {std::nan(""), 1e10, -1e10}) EXPECT_FALSE(ClockDigits(bad, d)) << bad;
}

}  // namespace
}  // namespace trelon::test
