// Dates and times as BitBus instruments write and take them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trelon {

// "dd.mm.yy" (day from characters 1-2, month 4-5, year 2000 + 7-8; the separators are not
// checked): that day at midnight as a date-time value. A day or month of 0 is taken as 1.
// Refuses texts shorter than 8 characters, fields that are not numbers, and dates that are
// not on the calendar (31.02.09, month 13).
bool ParseBusDate(std::string_view text, double& out);

// "hh:mm:ss" as a fraction of a day; refuses what is not a time of day.
bool ParseBusTime(std::string_view text, double& out);

// The clock-setting digits of a date-time value: seconds, minutes, hours, day, month and
// year (modulo 100), each as units then tens, values 0-9. Refuses values off the calendar.
bool ClockDigits(double dateTime, std::array<uint8_t, 12>& out);

}  // namespace trelon
