/*
 * Converts text between UTF-8 and code page 866 by arithmetic on the Cyrillic code point ranges.
 * Numbers are written and read with std::to_chars and std::from_chars, which ignore the locale, so
 * "." is always the decimal point. The readers accept only a whole number, with optional
 * surrounding spaces and a leading '+', and give no value otherwise.
 */
#include "bb_text.h"

#include <charconv>
#include <cmath>

#include "codepage.h"

namespace trelon::bbsim {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Utf8ToCp866(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = NextCodePoint(text, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0x410 && cp <= 0x43F) {  // А..п
            // Code points 0x410..0x43F map to bytes 0x80..0xAF, so 0x414 gives 0x84; the block
            // 0x440..0x44F lands at 0xE0..0xEF.
            out += static_cast<char>(0x80 + (cp - 0x410));
        } else if (cp >= 0x440 && cp <= 0x44F) {  // р..я
            out += static_cast<char>(0xE0 + (cp - 0x440));
        } else if (cp == 0x401) {  // Ё
            out += static_cast<char>(0xF0);
        } else if (cp == 0x451) {  // ё
            out += static_cast<char>(0xF1);
        } else {
            out += '?';
        }
    }
    return out;
}

std::string Cp866ToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        char32_t cp = b;
        // The inverse of Utf8ToCp866: bytes below 0x80 pass through, and high bytes outside its
        // four ranges, such as 0xB0, become '?'.
        if (b >= 0x80 && b <= 0xAF)
            cp = 0x410 + (b - 0x80);
        else if (b >= 0xE0 && b <= 0xEF)
            cp = 0x440 + (b - 0xE0);
        else if (b == 0xF0)
            cp = 0x401;
        else if (b == 0xF1)
            cp = 0x451;
        else if (b >= 0x80)
            cp = U'?';
        AppendUtf8(out, cp);
    }
    return out;
}

std::string FloatText(double value) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::optional<double> ReadFloatText(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes no leading '+', so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used and the value must be finite, so "1.5x", "inf" and "nan" give no
    // value.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ReadIntText(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range number such as 9223372036854775808 fails with result_out_of_range.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace trelon::bbsim
