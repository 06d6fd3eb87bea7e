#include "cell_text.h"

#include <array>
#include <charconv>

namespace trelon::wizard::xlsx {

namespace {

template <typename T>
std::string ToChars(T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// The length of the UTF-8 sequence at text[at] and its code point; 0 when it is not one
// (a stray continuation byte, a cut sequence, an overlong form, beyond U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& point) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    if (lead < 0x80) return (point = lead), 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2, point = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, point = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, point = lead & 0x07;
    else
        return 0;
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF) return 0;
    return length;
}

bool XmlAllows(char32_t point) {
    if (point < 0x20) return point == '\t' || point == '\n' || point == '\r';
    if (point >= 0xD800 && point <= 0xDFFF) return false;
    return point != 0xFFFE && point != 0xFFFF;
}

}  // namespace

std::string NumberText(double value) {
    return ToChars(value);
}
std::string NumberText(long long value) {
    return ToChars(value);
}

std::string XmlSafeText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const size_t length = DecodeUtf8(text, at, point);
        if (length == 0) {
            ++at;
            continue;
        }
        if (point == '\r') {
            // A reader turns CR LF and a lone CR into LF; say so here already.
            if (at + 1 == text.size() || text[at + 1] != '\n') safe += '\n';
        } else if (XmlAllows(point)) {
            safe.append(text.substr(at, length));
        }
        at += length;
    }
    return safe;
}

}  // namespace trelon::wizard::xlsx
