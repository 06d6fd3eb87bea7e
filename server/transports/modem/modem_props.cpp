/*
 * Turns a props array into TModemProps. The RS-232 part goes through ParseComProps first, then
 * elements 7 to 12 are read and checked for control characters, length and numeric range, with the
 * first failure's reason written out. ParseModemProps turns TVariant conversion errors into that
 * same reason. PhoneOf reads only element 9, for comparing props.
 */
#include "transports/modem/modem_props.h"

#include <algorithm>

namespace trelon {

namespace {

bool HasControlCharacter(const std::string& text) {
    // Each char is cast to uint8_t, so bytes of 0x80 and up (as in UTF-8 text) are not read as
    // negative and refused; carriage return and line feed fall below 0x20 and are refused.
    return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x20; });
}

std::optional<TModemProps> Parse(const TVariant& props, std::string& error) {
    TModemProps p;
    std::optional<TComProps> line = ParseComProps(props, tkModem, &error);
    if (!line) return std::nullopt;
    p.Line = *line;
    const std::vector<TVariant>& items = props.Items();
    if (items.size() < kModemPropsCount) {
        error = "элементов " + std::to_string(items.size()) + ", нужно не меньше " +
                std::to_string(kModemPropsCount);
        return std::nullopt;
    }
    p.InitString = items[7].ToText();
    p.PulseDial = items[8].ToBool();
    p.Phone = items[9].ToText();
    if (HasControlCharacter(p.InitString) || HasControlCharacter(p.Phone)) {
        error = "управляющий символ в строке инициализации или номере";
        return std::nullopt;
    }
    if (p.InitString.size() > kMaxInitStringLength || p.Phone.size() > kMaxPhoneLength) {
        error = "строка инициализации длиннее " + std::to_string(kMaxInitStringLength) +
                " или номер длиннее " + std::to_string(kMaxPhoneLength) + " символов";
        return std::nullopt;
    }
    // The 64-bit value is narrowed to int32_t only after the range check, so it cannot wrap; out
    // of range, it sets error and yields nothing.
    auto ranged = [&](int index, int64_t min, int64_t max, const char* what) {
        int64_t v = items[size_t(index)].ToInt64();
        if (v >= min && v <= max) return std::optional<int32_t>(int32_t(v));
        error = std::string(what) + " " + std::to_string(v) + " вне диапазона " +
                std::to_string(min) + "-" + std::to_string(max);
        return std::optional<int32_t>();
    };
    std::optional<int32_t> timeout = ranged(10, 1, kMaxDialTimeoutSeconds, "время набора, с,");
    if (!timeout) return std::nullopt;
    std::optional<int32_t> attempts = ranged(11, 0, kMaxDialAttempts, "число попыток набора");
    if (!attempts) return std::nullopt;
    std::optional<int32_t> pause =
        ranged(12, 0, kMaxRedialPauseSeconds, "пауза между наборами, с,");
    if (!pause) return std::nullopt;
    // Seconds become milliseconds: the largest pause, 3600 s, gives 3 600 000 ms, well inside
    // int32_t.
    p.DialTimeout = *timeout * 1000;
    p.DialAttempts = *attempts;
    p.RedialPause = *pause * 1000;
    return p;
}

}  // namespace

std::optional<TModemProps> ParseModemProps(const TVariant& props, std::string* error) {
    std::string reason;
    std::optional<TModemProps> p;
    // TVariant conversion errors become the reason; *error is written only on failure and only
    // when a pointer was given.
    try {
        p = Parse(props, reason);
    } catch (const EVariantError& e) {
        reason = e.what();
    }
    if (!p && error) *error = reason;
    return p;
}

std::optional<std::string> PhoneOf(const TVariant& props) {
    try {
        // Needs a one-dimensional array with at least 10 elements; no other element is checked.
        if (!props.IsArray() || props.Dims() != 1 || props.Items().size() < 10) return std::nullopt;
        return props.Items()[9].ToText();
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

}  // namespace trelon
