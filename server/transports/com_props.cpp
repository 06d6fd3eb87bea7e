/*
 * Reads a serial transport's props array into TComProps, choosing element positions by kind and
 * refusing the array, with a readable reason, at the first bad element. ParseComProps wraps the
 * parser so that a variant conversion that throws is also reported as a refusal, and it fills the
 * caller's error only on failure. PortDevicePath maps COMn names to device paths.
 */
#include "transports/com_props.h"

#include <algorithm>
#include <cctype>

#include "transports/speed_codes.h"

namespace trelon {

namespace {

// Element positions after the speed code, by kind.
struct TLayout {
    int Flow;  // -1: none
    int AnswerTimeout;
    int MinGapUnit;
};

// RS-232 keeps flow control at position 3, while RS-485 has none and moves the timeout and gap
// down by one; any kind other than 1 takes the RS-232 positions.
constexpr TLayout kRS232Layout{3, 4, 5};
constexpr TLayout kRS485Layout{-1, 3, 4};

std::optional<TComProps> Parse(const TVariant& props, uint8_t kind, std::string& error) {
    if (!props.IsArray() || props.Dims() != 1) {
        error = "не одномерный массив";
        return std::nullopt;
    }
    const TLayout& layout = kind == 1 ? kRS485Layout : kRS232Layout;
    const std::vector<TVariant>& items = props.Items();
    // The gap unit is the last position read, so RS-232 needs at least 6 elements and RS-485 at
    // least 5.
    if (items.size() <= size_t(layout.MinGapUnit)) {
        error = "элементов " + std::to_string(items.size()) + ", нужно не меньше " +
                std::to_string(layout.MinGapUnit + 1);
        return std::nullopt;
    }
    TComProps p;
    if (items[0].ToInt() != kind) {
        error = "вид транспорта " + items[0].ToText() + " вместо " + std::to_string(kind);
        return std::nullopt;
    }
    p.Kind = kind;
    p.PortName = items[1].ToText();
    if (p.PortName.empty()) {
        error = "пустое имя порта";
        return std::nullopt;
    }
    int64_t speed = items[2].ToInt64();
    // Clamping before narrowing stops a 64-bit value from wrapping into the int range; 4294967299
    // would otherwise become 3.
    if (!IsValidSpeedCode(int(std::clamp<int64_t>(speed, -1, kSpeedCodeCount)))) {
        error = "код скорости " + std::to_string(speed) + " вне диапазона 0-7";
        return std::nullopt;
    }
    p.SpeedCode = int(speed);
    p.HardwareFlow = layout.Flow >= 0 && items[size_t(layout.Flow)].ToInt() != 0;
    // Accepts 0 to max inclusive, so a timeout of 60001 ms is refused with its value in the
    // reason.
    auto time = [&](int index, int32_t max, const char* what) -> std::optional<int32_t> {
        int64_t ms = items[size_t(index)].ToInt64();
        if (ms >= 0 && ms <= max) return int32_t(ms);
        error = std::string(what) + " " + std::to_string(ms) + " мс вне диапазона 0-" +
                std::to_string(max);
        return std::nullopt;
    };
    std::optional<int32_t> answerTimeout =
        time(layout.AnswerTimeout, kMaxAnswerTimeout, "время ожидания ответа");
    if (!answerTimeout) return std::nullopt;
    std::optional<int32_t> gapUnit =
        time(layout.MinGapUnit, kMaxMinGapUnit, "межбайтовый интервал");
    if (!gapUnit) return std::nullopt;
    p.AnswerTimeout = *answerTimeout;
    p.MinGapUnit = *gapUnit;
    return p;
}

}  // namespace

std::optional<TComProps> ParseComProps(const TVariant& props, uint8_t kind, std::string* error) {
    std::string reason;
    std::optional<TComProps> p;
    try {
        p = Parse(props, kind, reason);
    } catch (const EVariantError& e) {
        reason = e.what();
    }
    if (!p && error) *error = reason;
    return p;
}

std::string PortDevicePath(const std::string& portName) {
    if (portName.size() < 4) return portName;
    std::string prefix = portName.substr(0, 3);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    std::string digits = portName.substr(3);
    // At most three digits, so stoi cannot overflow; "com3" gives /dev/ttyS2, while "COM0" passes
    // the digit test and is returned unchanged by the next check.
    if (prefix != "COM" || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return portName;
    int n = std::stoi(digits);
    if (n < 1) return portName;
    return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace trelon
