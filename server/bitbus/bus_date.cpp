/*
 * Reads the two-digit date and time fields that instruments send as text, and splits a date-time
 * value into clock-setting digits. Both parsers go through ThreeFields, which reads fields at
 * character positions 1, 4 and 7 and does not check the separators between them. The results come
 * back as date-time values built by EncodeDateTime.
 */
#include "bus_date.h"

#include <chrono>

#include "datetime.h"

namespace trelon {

namespace {

// Two characters at pos (1-based, as the instruments number them) as a number 0-99; a
// leading blank stands for 0.
bool Field(std::string_view text, size_t pos, int& out) {
    // Only the tens character may be a blank: " 5" reads as 5, while "5 " is refused.
    char hi = text[pos - 1], lo = text[pos];
    if (hi == ' ') hi = '0';
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
    out = (hi - '0') * 10 + (lo - '0');
    return true;
}

bool ThreeFields(std::string_view text, int& a, int& b, int& c) {
    // The size check comes first so that Field never reads past the end; the highest index it
    // reads is 7.
    return text.size() >= 8 && Field(text, 1, a) && Field(text, 4, b) && Field(text, 7, c);
}

}  // namespace

bool ParseBusDate(std::string_view text, double& out) {
    int day = 0, month = 0, year = 0;
    if (!ThreeFields(text, day, month, year)) return false;
    // Zeros are replaced before the calendar check, so "00.00.09" becomes 1 January 2009.
    if (day == 0) day = 1;
    if (month == 0) month = 1;
    namespace c = std::chrono;
    // The std::chrono validity check refuses 31.02.09 and month 13 before EncodeDateTime sees
    // them.
    if (!(c::year{2000 + year} / c::month{unsigned(month)} / c::day{unsigned(day)}).ok())
        return false;
    out = EncodeDateTime({2000 + year, month, day});
    return true;
}

bool ParseBusTime(std::string_view text, double& out) {
    int h = 0, m = 0, s = 0;
    // Field only yields 0-99, so only upper bounds need checking; "24:00:00" is refused.
    if (!ThreeFields(text, h, m, s) || h > 23 || m > 59 || s > 59) return false;
    out = EncodeDateTime({1899, 12, 30, h, m, s});  // day 0: only the time of day
    return true;
}

bool ClockDigits(double dateTime, std::array<uint8_t, 12>& out) {
    if (!IsCalendarDate(dateTime)) return false;
    TDateParts p = DecodeDateTime(dateTime);
    // Seconds come first. Hour 13 is stored as the digits 3, 1, and year 2009 as 9, 0.
    const int fields[6] = {p.Second, p.Minute, p.Hour, p.Day, p.Month, p.Year % 100};
    for (int k = 0; k < 6; ++k) {
        out[2 * k] = uint8_t(fields[k] % 10);
        out[2 * k + 1] = uint8_t(fields[k] / 10);
    }
    return true;
}

}  // namespace trelon
