// Numbers that travel as text on the BitBus line. The decimal separator is always ".",
// whatever the locale: nothing here reads or depends on the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trelon {

// The shortest general form with up to 15 significant digits: fixed notation ("12.5",
// "-0.001") unless it would need more digits, then scientific with "E" ("1E15", "1.5E-7").
// x must be finite.
std::string FormatBusReal(double x);

// A decimal number with "." (optionally with an exponent), blanks around it allowed.
// Refuses anything else, and numbers that are not finite.
bool ParseBusReal(std::string_view text, double& out);

// A decimal integer (blanks around it allowed) within 32 signed bits; no wrap.
bool ParseBusInt(std::string_view text, int32_t& out);

// x rounded to the nearest integer, ties to even, when that fits 32 signed bits.
bool RoundToInt32(double x, int32_t& out);

}  // namespace trelon
