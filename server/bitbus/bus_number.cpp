#include "bus_number.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "number_text.h"

namespace trelon {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

std::string FormatBusReal(double x) {
    if (x == 0) return "0";  // no "-0"
    char buf[64];
    // Locale-free, the same as printf's %.15g: trailing zeros dropped, scientific only
    // where fixed notation would need more than 15 digits (or leading zeros past 4).
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // "1.5e-07" -> "1.5E-7", "1e+15" -> "1E15".
    std::string mantissa = s.substr(0, e);
    std::string_view exp(s.c_str() + e + 1);
    bool negative = exp.front() == '-';
    exp.remove_prefix(1);
    exp.remove_prefix(std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return mantissa + "E" + (negative ? "-" : "") + std::string(exp);
}

bool ParseBusReal(std::string_view text, double& out) {
    std::string_view s = TrimBlanks(text);
    if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);  // "+1.5" as "1.5"
    if (s.empty()) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseBusInt(std::string_view text, int32_t& out) {
    std::string_view s = TrimBlanks(text);
    // Decimal only: the shared integer reader also takes hexadecimal prefixes.
    if (s.empty() || s.find_first_not_of("+-0123456789") != std::string_view::npos) return false;
    int64_t v = 0;
    if (!ParseInteger(s, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

bool RoundToInt32(double x, int32_t& out) {
    if (!std::isfinite(x)) return false;
    double r = std::nearbyint(x);  // the default rounding mode: ties to even
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(r);
    return true;
}

}  // namespace trelon
