// How the instrument shows its integer parameters: most as decimal text, some as the words
// or digit strings of their display (baud rate, sensor placement, mode, bits, hexadecimal).
#pragma once

#include <cstdint>
#include <string>

namespace trelon::bbsim {

// The UTF-8 text of an integer parameter with the given code.
std::string IntDisplayText(std::uint8_t code, std::int64_t value);

}  // namespace trelon::bbsim
