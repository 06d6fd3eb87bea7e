/*
 * Converts a double to a TVariant of a register data type, checking the range before any cast.
 * Single checks its magnitude against the float maximum, double is taken as is, and boolean tests
 * for non-zero. Integer types round to nearest and check the rounded value against IntRange's
 * bounds. A negative low bound picks the signed constructor, otherwise the unsigned one is used.
 */
#include "new_variant.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace trelon::wizard {

namespace {

struct TIntRange {
    TVarType Type;
    double Low, High;
};

std::optional<TIntRange> IntRange(int code) {
    switch (code) {
        case vtSmallint:
            return TIntRange{vtSmallint, -32768.0, 32767.0};
        case vtWord:
            return TIntRange{vtWord, 0.0, 65535.0};
        case vtInteger:
            return TIntRange{vtInteger, -2147483648.0, 2147483647.0};
        case vtLongWord:
            return TIntRange{vtLongWord, 0.0, 4294967295.0};
        case vtShortInt:
            return TIntRange{vtShortInt, -128.0, 127.0};
        case vtByte:
            return TIntRange{vtByte, 0.0, 255.0};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<TVariant> NewVariant(double value, int typeCode) {
    // NaN and infinities are refused before any comparison or cast.
    if (!std::isfinite(value)) return std::nullopt;
    switch (typeCode) {
        case vtSingle:
            if (std::fabs(value) > double(std::numeric_limits<float>::max())) return std::nullopt;
            return TVariant::Single(float(value));
        case vtDouble:
            return TVariant::Double(value);
        case vtBoolean:
            return TVariant(value != 0.0);
        default:
            break;
    }
    std::optional<TIntRange> range = IntRange(typeCode);
    if (!range) return std::nullopt;
    // The mode is set for nearbyint and then restored, so the caller's mode is unchanged; 2.5
    // gives 2 and 3.5 gives 4.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(oldMode);
    // Checked after rounding: for vtSmallint, 32767.4 gives 32767 and fits, while 32767.6 gives
    // 32768 and is refused.
    if (rounded < range->Low || rounded > range->High) return std::nullopt;
    if (range->Low < 0) return TVariant::OfInt(range->Type, int64_t(rounded));
    return TVariant::OfUInt(range->Type, uint64_t(rounded));
}

}  // namespace trelon::wizard
