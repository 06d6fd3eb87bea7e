/*
 * Holds the free functions the verification procedures compute with. CurrentScale builds the scale
 * that ExpectedCurrent, CurrentError and FlowFromCurrent then use. Every division by a value that
 * can be zero returns std::nullopt instead of a number. Largest, Below and AtMost turn such a
 * missing value into a failing verdict.
 */
#include "verification_math.h"

#include <cmath>

namespace trelon::wizard {

namespace {
constexpr int kCurrentSlotType = 2;
// The calibration currents are laid out as calibCurrents[kSlots * point + slot], so slot 0 at the
// 4 mA point is index 2 and slot 1 at the 20 mA point is index 7.
constexpr int kPoint4mA = 1, kPoint20mA = 3, kSlots = 2;
}  // namespace

std::optional<TCurrentScale> CurrentScale(int low, int high, bool adapter,
                                          const std::array<int, 2>& slotTypes,
                                          const std::array<double, 8>& calibCurrents) {
    // The span starts equal to the range, which adapter mode uses unchanged.
    TCurrentScale scale{double(low), double(high), double(low), double(high), adapter};
    if (adapter) return scale;
    // Slot 0 is checked before slot 1, so the first current slot found supplies the span.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slotTypes[slot] != kCurrentSlotType) continue;
        scale.SpanLow = calibCurrents[kSlots * kPoint4mA + slot];
        scale.SpanHigh = calibCurrents[kSlots * kPoint20mA + slot];
        return scale;
    }
    return std::nullopt;
}

std::optional<double> ExpectedCurrent(const TCurrentScale& s, double flow) {
    const double span = s.SpanHigh - s.SpanLow;
    if (span == 0) return std::nullopt;
    const double range = s.High - s.Low;
    // Worked example in adapter mode, with L=4, H=20, a=4, b=20 and Q=150: the first term is
    // 16/16*(4+16*150/300) = 12, and the offset |(80-80)/16| is 0, giving 12 mA.
    return range / span * (s.Low + range * flow / kFullScaleFlow) +
           std::fabs((s.Low * s.SpanHigh - s.High * s.SpanLow) / span);
}

std::optional<double> CurrentError(const TCurrentScale& s, double expected, double measured) {
    // In adapter mode the error is taken over the whole range; otherwise it is taken over the
    // expected current.
    const double over = s.Adapter ? s.High - s.Low : expected;
    if (over == 0) return std::nullopt;
    return std::fabs(expected - measured) / over * 100.0;
}

std::optional<double> FlowFromCurrent(const TCurrentScale& s, double current) {
    if (s.High == s.Low) return std::nullopt;
    // For example, with L=4, H=20 and I=12, the result is 8*300/16 = 150.
    return (current - s.Low) * kFullScaleFlow / (s.High - s.Low);
}

std::optional<double> FlowError(double simulated, double measured) {
    if (simulated == 0) return std::nullopt;
    // For example, S=100 and q=99.5 give 0.5 %.
    return std::fabs((simulated - measured) / simulated * 100.0);
}

double WeightedZeroOffset(const TPointFlows& a, const TPointFlows& b) {
    const auto deviations = [](const TPointFlows& p) {
        return (p.Minimum - p.Simulated) + (p.Maximum - p.Simulated) + (p.Mean - p.Simulated);
    };
    // The first point's three deviations count twice, so the nine terms are averaged. For example,
    // deviation sums of 0.3 and 0.3 give (0.6 + 0.3) / 9 = 0.1.
    return (2 * deviations(a) + deviations(b)) / 9.0;
}

double PairZeroOffset(double deviation1, double deviation2) {
    // The sign is negated so that adding the offset cancels the mean deviation.
    return -(deviation1 + deviation2) / 2.0;
}

bool ZeroOffsetPlausible(double simulated, double mean, double offset) {
    // The simulated != 0 test short-circuits before the division. For example, S=100, M=99 and
    // z=0.5 give 0.5 %, which passes.
    return simulated != 0 &&
           std::fabs(simulated - (mean + offset)) / simulated * 100.0 <= kFlowTolerance;
}

bool CalibrationPlausible(const std::array<double, 4>& measured) {
    // Starting at 1 skips the 0 mA nominal, which would be a division by zero.
    for (std::size_t p = 1; p < measured.size(); ++p) {
        const double nominal = kCalibrationPoints[p];
        // The negated comparison makes a NaN deviation fail the check rather than pass it.
        if (!(std::fabs(measured[p] - nominal) / nominal * 100.0 < kCalibrationTolerance))
            return false;
    }
    return true;
}

std::optional<double> Largest(std::initializer_list<std::optional<double>> values) {
    std::optional<double> largest;
    for (const auto& v : values) {
        // One missing value makes the whole result missing, even if other values are present.
        if (!v) return std::nullopt;
        if (!largest || *v > *largest) largest = v;
    }
    return largest;
}

bool Below(const std::optional<double>& value, double limit) {
    // A missing value never counts as within the limit.
    return value && *value < limit;
}

bool AtMost(const std::optional<double>& value, double limit) {
    return value && *value <= limit;
}

}  // namespace trelon::wizard
