// The flowmeter's rules that need no device, as tables: the model from the counts, request
// numbers, the device clock in any time zone (the suite runs in one with daylight saving),
// the mode from its registers, and codes checked against their range.
#include <gtest/gtest.h>

#include "answer_values.h"
#include "fz_rules.h"
#include "local_dates.h"

namespace trelon::wizard::fz {
namespace {

TEST(FlowmeterRules, ModelSuffixFromChannelsAndBeams) {
    struct TCase {
        int Channels, Beams;
        const char* Suffix;
    };
    const TCase cases[] = {
        {1, 1, "510"}, {1, 9, "510"}, {2, 1, "522"}, {2, 2, "520"}, {2, 0, "520"},
        {3, 3, "530"}, {4, 7, "542"}, {4, 3, "544"}, {4, 1, "540"}, {4, 0, "540"},
        {0, 3, "??"},  {5, 3, "??"},  {-1, 3, "??"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ModelSuffix(c.Channels, c.Beams), QString::fromLatin1(c.Suffix))
            << c.Channels << " channels, " << c.Beams << " beams";
}

TEST(FlowmeterRules, RequestNumbers) {
    struct TCase {
        const char* Text;
        bool Valid;
    };
    // Only ASCII letters, digits, '-' and '_' pass, and empty text is valid; spaces, tabs,
    // Cyrillic letters and other punctuation fail.
    const TCase cases[] = {
        {"", true},       {"0", true},        {"Az-09_zZ", true}, {"---___", true},
        {"12 34", false}, {"Заявка1", false}, {"12Ж", false},     {"1.2", false},
        {"1/2", false},   {"a@b", false},     {"\t1", false},     {"[1]", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidRequestNumber(QString::fromUtf8(c.Text)), c.Valid) << c.Text;
}

TEST(FlowmeterRules, DeviceClockShowsItsOwnLocalTime) {
    struct TCase {
        quint32 Seconds;
        QDate Date;
        QTime Time;
    };
    // The device's seconds are shown as a UTC wall clock, so the hours that daylight saving skips
    // or repeats still map one to one. 4294967295, the largest quint32, reaches 2106-02-07
    // 06:28:15.
    const TCase cases[] = {
        {0, {1970, 1, 1}, {0, 0, 0}},
        {86399, {1970, 1, 1}, {23, 59, 59}},
        {1616898600, {2021, 3, 28}, {2, 30, 0}},   // an hour that daylight saving skips
        {1635647400, {2021, 10, 31}, {2, 30, 0}},  // an hour that it repeats
        {4294967295u, {2106, 2, 7}, {6, 28, 15}},
    };
    for (const TCase& c : cases) {
        const QDateTime shown = DeviceClockTime(c.Seconds);
        EXPECT_EQ(shown.date(), c.Date) << c.Seconds;
        EXPECT_EQ(shown.time(), c.Time) << c.Seconds;
        EXPECT_EQ(DeviceClockText(c.Seconds),
                  SystemDateTimeText(QDateTime(c.Date, c.Time, Qt::UTC)))
            << c.Seconds;
        // Converting the shown UTC time back must give the original seconds, so the mapping is a
        // round trip for every case.
        EXPECT_EQ(DeviceClockValue(QDateTime(c.Date, c.Time, Qt::UTC)), c.Seconds);
    }
    // The computer's local time written to the device, to the nearest second.
    EXPECT_EQ(DeviceClockValue(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1, 499))), 86401u);
    EXPECT_EQ(DeviceClockValue(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1, 500))), 86402u);
}

TEST(FlowmeterRules, ModeFromStateAndRequest) {
    struct TCase {
        int State, Request;
        TMode Mode;
    };
    // State 0 with request 0 or 2 gives working or working-to-verification; state 1 with request 0
    // or 1 gives verification or verification-to-working. Every other pair is unknown.
    const TCase cases[] = {
        {0, 0, fmWorking},      {0, 2, fmWorkingToVerification},
        {1, 0, fmVerification}, {1, 1, fmVerificationToWorking},
        {0, 1, fmUnknown},      {1, 2, fmUnknown},
        {2, 0, fmUnknown},      {-1, -1, fmUnknown},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ModeOf(c.State, c.Request), c.Mode) << c.State << "/" << c.Request;
}

TEST(FlowmeterRules, CodesOutsideTheirRangeAreInvalid) {
    struct TCase {
        double Value;
        int Low, High, Code;
    };
    // Only a whole number within Low..High inclusive is returned as its code; fractions, values
    // outside the range and NaN give kInvalidCode.
    const TCase cases[] = {
        {0, 0, 3, 0},
        {3, 0, 3, 3},
        {4, 0, 3, kInvalidCode},
        {-1, 0, 3, kInvalidCode},
        {255, 0, 12, kInvalidCode},
        {1.5, 0, 3, kInvalidCode},
        {1, 1, 4, 1},
        {0, 1, 4, kInvalidCode},
        {std::numeric_limits<double>::quiet_NaN(), 0, 3, kInvalidCode},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CodeInRange(c.Value, c.Low, c.High), c.Code)
            << c.Value << " in " << c.Low << ".." << c.High;
}

}  // namespace
}  // namespace trelon::wizard::fz
