/*
 * Converts instrument text between the line's code pages and UTF-8, and recognises the
 * instruments' refusal answers by comparing Windows-1251 bytes.
 */
#include "bus_text.h"

#include <array>

#include "bb_exchange.h"
#include "codepage.h"

namespace trelon {

std::string TBBExchange::DosToWin(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        // Each branch moves one contiguous block of code page 866 to its Windows-1251 position;
        // all other bytes pass through unchanged.
        if (b >= 0x80 && b <= 0xAF)
            b += 0x40;  // А..п
        else if (b >= 0xE0 && b <= 0xEF)
            b += 0x10;  // р..я
        else if (b == 0xF0)
            b = 0xA8;  // Ё
        c = char(b);
    }
    return out;
}

std::string BusTextToUtf8(std::string_view cp1251) {
    // With no NUL, find returns npos and substr keeps the whole text.
    return Cp1251ToUtf8(cp1251.substr(0, cp1251.find('\0')));
}

std::string Win(std::string_view utf8) {
    return Utf8ToCp1251(utf8);
}

bool IsRefusalText(std::string_view cp1251) {
    // Static, so the literals are converted only once, on the first call.
    static const std::array<std::string, 3> kRefusals = {
        Win("Не понимаю такое ..."), Win("Not implemented"), Win("Недопустимо")};
    for (const std::string& r : kRefusals)
        if (cp1251 == r) return true;
    return false;
}

}  // namespace trelon
