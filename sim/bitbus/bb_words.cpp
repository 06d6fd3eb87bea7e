/*
 * Turns an integer parameter's value into its display text, choosing the form by the parameter
 * code. The forms are a bit string, uppercase hexadecimal, a word from a fixed list, a mode word
 * followed by a digit, or plain decimal.
 */
#include "bb_words.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace trelon::bbsim {

namespace {

constexpr std::array<std::string_view, 7> kBaudWords = {
    "  600 бод", " 1200 бод", " 2400 бод", " 4800 бод", " 9600 бод", "19200 бод", "62500 бод"};
constexpr std::array<std::string_view, 3> kSensorWords = {"ПР на выходе", "ПР на входе", "Оба ПР"};
// Mode words by the low four bits of the value; empty: no such mode.
constexpr std::array<std::string_view, 7> kModeWords = {"",       "Реж.Б-", "Реж.В-", "Реж.А-",
                                                        "Расх.1", "Расх.2", "Расход"};

template <std::size_t N>
std::string Word(const std::array<std::string_view, N>& words, std::int64_t value) {
    // Negative values, values past the end and empty entries fall back to decimal: baud value 4
    // gives " 9600 бод", and 7 gives "7".
    if (value >= 0 && value < static_cast<std::int64_t>(N) && !words[value].empty())
        return std::string(words[value]);
    return std::to_string(value);
}

}  // namespace

std::string IntDisplayText(std::uint8_t code, std::int64_t value) {
    switch (code) {
        case 0x38:
        case 0x3B: {  // sixteen flags, bit 0 first
            std::string bits;
            // Value 5 gives 1010000000000000.
            for (int i = 0; i < 16; ++i) bits += (value >> i) & 1 ? '1' : '0';
            return bits;
        }
        case 0x40: {
            char hex[20];
            // Negative values print as their 64-bit two's complement; at most 16 digits fit in the
            // buffer.
            std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(value));
            return hex;
        }
        case 0xA2:
            return Word(kBaudWords, value);
        case 0xAA:
            return Word(kSensorWords, value);
        case 0xD5: {  // the mode word, then the sub-mode digit
            std::int64_t mode = value & 0x0F;
            if (mode >= static_cast<std::int64_t>(kModeWords.size()) || kModeWords[mode].empty())
                return std::to_string(value);
            // Value 0x21 gives mode 1 and digit 2: "Реж.Б-2".
            return std::string(kModeWords[mode]) + std::to_string((value >> 4) & 0x0F);
        }
        default:
            return std::to_string(value);
    }
}

}  // namespace trelon::bbsim
