// The fixed answer texts of some parameters and commands, read from Windows-1251 text.
// Each returns false when the text is not one the parameter or command may give.
#pragma once

#include <cstdint>
#include <string_view>

namespace trelon {

// Baud rate (parameter 0xA2): "  600 бод" / "  600 Bd" 0 ... "62500 бод" / "62500 Bd" 6.
bool BaudRateIndex(std::string_view text, int32_t& out);

// Sensor placement (parameter 0xAA): output 0, input 1, both 2.
bool SensorPlacement(std::string_view text, int32_t& out);

// Mode (parameter 0xD5): the first six characters give bits 0-3, the last character, a
// digit, gives bits 4-7.
bool ModeBits(std::string_view text, int32_t& out);

// Whether a command's answer is the one it must give (any text where none is required).
bool RunAnswerFits(uint8_t code, uint8_t index, std::string_view text);

}  // namespace trelon
