// The formulas the verification procedures judge by, free of I/O: flow and current errors,
// the current a current output should give for a flow, the zero offsets and the limits.
// A value that cannot be computed (a division by zero) is std::nullopt, never a number.
#pragma once

#include <array>
#include <optional>

namespace trelon::wizard {

inline constexpr double kFlowTolerance = 0.8;         // percent
inline constexpr double kCurrentTolerance = 0.5;      // percent
inline constexpr double kCalibrationTolerance = 0.8;  // percent, of a calibration point
inline constexpr double kFullScaleFlow = 300.0;       // m3/h at the top of the current range

// What the expected current is computed over: the range L..H in mA and the span a..b. In
// adapter mode the span is L..H itself; otherwise it is the current slot's calibration
// currents at 4 and 20 mA.
struct TCurrentScale {
    double Low = 0, High = 0;          // L, H
    double SpanLow = 0, SpanHigh = 0;  // a, b
    bool Adapter = false;
};

// The scale of a run, or none when no current output can give an expected current: not in
// adapter mode and neither slot a current slot. calibCurrents are the flowmeter's eight
// calibration currents, slot 1's and slot 2's alternating point by point.
std::optional<TCurrentScale> CurrentScale(int low, int high, bool adapter,
                                          const std::array<int, 2>& slotTypes,
                                          const std::array<double, 8>& calibCurrents);

// ((H - L) / (b - a)) * (L + (H - L) * Q / 300) + |(L * b - H * a) / (b - a)|; none when
// b = a. In adapter mode it is L + (H - L) * Q / 300.
std::optional<double> ExpectedCurrent(const TCurrentScale& scale, double flow);

// Percent error of a measured current against the expected one: over the range H - L in
// adapter mode, over the expected current otherwise; none when that divisor is 0.
std::optional<double> CurrentError(const TCurrentScale& scale, double expected, double measured);

// The flow a current stands for on the range: (I - L) * 300 / (H - L); none when H = L.
std::optional<double> FlowFromCurrent(const TCurrentScale& scale, double current);

// |(S - q) / S * 100|; none when the simulated flow S is 0.
std::optional<double> FlowError(double simulated, double measured);

// The zero offset of the flow-rate verification from its first two points (what the meter
// reads too much), the first point weighing twice:
// (2(min1 - S1) + 2(max1 - S1) + 2(mean1 - S1) + (min2 - S2) + (max2 - S2) + (mean2 - S2)) / 9.
struct TPointFlows {
    double Simulated = 0, Minimum = 0, Maximum = 0, Mean = 0;
};
double WeightedZeroOffset(const TPointFlows& first, const TPointFlows& second);

// The zero offset of the zero calibration from the deviations M - S of its two points:
// -(dQ1 + dQ2) / 2.
double PairZeroOffset(double deviation1, double deviation2);
// Whether a point's mean flow M corrected by the offset z stays within the flow tolerance
// of its simulated flow S: |S - (M + z)| / S * 100 <= 0.8; false when S is 0.
bool ZeroOffsetPlausible(double simulated, double mean, double offset);

// The nominal currents of the current-output calibration's four points, mA.
inline constexpr std::array<double, 4> kCalibrationPoints{0.0, 4.0, 5.0, 20.0};
// Whether the 4, 5 and 20 mA points each differ from their nominal value by less than
// 0.8 % (the 0 mA point is not judged).
bool CalibrationPlausible(const std::array<double, 4>& measured);

// The largest of the values given, none when any is missing: a verdict over values never
// computed fails.
std::optional<double> Largest(std::initializer_list<std::optional<double>> values);
// Whether a value was computed and is within (below, or at most) the limit.
bool Below(const std::optional<double>& value, double limit);
bool AtMost(const std::optional<double>& value, double limit);

}  // namespace trelon::wizard
