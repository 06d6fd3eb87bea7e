/*
 * Collects one volume column's samples into its record and derives the column's errors. Each Add
 * function updates the running values and appends the raw sample. The flow and pulse errors are
 * refreshed after every sample, and FinishColumn recomputes the flow, volume and current errors
 * for ColumnPassed once the accumulation is over. The expected pulses come from the latest volume,
 * so a volume sample must precede the pulse sample it is compared with.
 */
#include "volume_column.h"

#include "rounding.h"

namespace trelon::wizard {

namespace {

// One pulse per litre: a volume of 1.2346 m3 gives round(1234.6) = 1235 expected pulses.
constexpr double kPulsesPerM3 = 1000.0;
constexpr double kSilentVolume = 1.0;  // m3 counted without a pulse: the warning

void Keep(TVolumeColumn& column, TSample::TKind kind, double value, qint64 timeMs) {
    column.Samples.push_back({timeMs, kind, value});
}

// An empty optional takes the first value whatever its sign; after that only a smaller or larger
// value replaces it.
void Smallest(std::optional<double>& smallest, double value) {
    if (!smallest || value < *smallest) smallest = value;
}
void Largest(std::optional<double>& largest, double value) {
    if (!largest || value > *largest) largest = value;
}

// The mean flow's error against the column's simulated flow.
std::optional<double> MeanFlowError(const TVolumeColumn& column) {
    const std::optional<double> mean = column.Flow.Mean();
    if (!column.Simulated || !mean) return std::nullopt;
    return FlowError(*column.Simulated, *mean);
}

}  // namespace

void AddFlowSample(TVolumeColumn& column, double flow, qint64 timeMs) {
    column.Flow.Add(flow);
    // Refreshed after every flow so the record shows a running error. It stays empty until the
    // column's simulated flow is set.
    column.FlowError = MeanFlowError(column);
    Keep(column, TSample::TKind::Flow, flow, timeMs);
}

void AddCurrentSample(TVolumeColumn& column, const std::optional<TCurrentScale>& scale,
                      std::optional<double> lastFlow, double current, qint64 timeMs) {
    Smallest(column.MinimumCurrent, current);
    Largest(column.MaximumCurrent, current);
    column.MeasuredCurrent = current;
    Keep(column, TSample::TKind::Current, current, timeMs);
    // The expected current comes from the flow of the previous read, not from this current's own
    // moment.
    const std::optional<double> expected =
        scale && lastFlow ? ExpectedCurrent(*scale, *lastFlow) : std::nullopt;
    if (!expected) return;
    column.ExpectedCurrent = expected;
    // An expected current of 0 skips the error, and any error from an earlier sample is kept as it
    // was.
    if (*expected != 0) column.CurrentError = CurrentError(*scale, *expected, current);
}

void AddSimulationTime(TVolumeColumn& column, quint32 elapsedMs) {
    // Example: S = 36 m3/h over 100000 ms gives 36 × 100000 / 3600 / 1000 = 1 m3. A missing or
    // zero S leaves the earlier simulated volume in place.
    if (column.Simulated && *column.Simulated != 0)
        column.SimulatedVolume = *column.Simulated * elapsedMs / 3600.0 / 1000.0;
}

void AddVolumeSample(TVolumeColumn& column, double volume, qint64 timeMs) {
    column.MeasuredVolume = volume;
    column.ExpectedPulses = qint64(RoundHalfEven(volume * kPulsesPerM3));
    Keep(column, TSample::TKind::Volume, volume, timeMs);
}

void AddPulseSample(TVolumeColumn& column, double pulses, qint64 timeMs) {
    // The counter's reading is rounded to a whole count for the counted value and its range, while
    // the sample keeps the raw reading.
    const qint64 counted = qint64(RoundHalfEven(pulses));
    column.CountedPulses = counted;
    if (!column.MinimumPulses || counted < *column.MinimumPulses) column.MinimumPulses = counted;
    if (!column.MaximumPulses || counted > *column.MaximumPulses) column.MaximumPulses = counted;
    Keep(column, TSample::TKind::Pulses, pulses, timeMs);
    // The same relative error as a flow's, of the counted against the expected pulses.
    if (column.ExpectedPulses && *column.ExpectedPulses != 0)
        column.PulseError = FlowError(double(*column.ExpectedPulses), double(counted));
}

QString PulseWarning(double pulses, double volume) {
    // The negated comparison also holds for NaN, so a NaN volume gives no warning; exactly 1 m3
    // gives none either.
    if (pulses != 0 || !(volume > kSilentVolume)) return {};
    return QStringLiteral(
        "Имульсы не поступают\rПроверьте, что входы УСИ установлены\rв нужное состояние");
}

QStringList FinishColumn(TVolumeColumn& column, bool currentUsed,
                         const std::optional<TCurrentScale>& scale) {
    QStringList lines;
    // Recomputed here so that a column with no flow sample at all, where AddFlowSample never ran,
    // still ends with an empty error and a log line.
    column.FlowError = MeanFlowError(column);
    if (!column.FlowError)
        lines << QStringLiteral("Имитируемый расход 0: погрешность расхода не вычислена");
    if (column.SimulatedVolume && column.MeasuredVolume)
        column.VolumeError = FlowError(*column.SimulatedVolume, *column.MeasuredVolume);
    else
        column.VolumeError.reset();
    if (!column.VolumeError)
        lines << QStringLiteral("Имитируемый объем 0: погрешность объема не вычислена");
    if (!column.PulseError) lines << QStringLiteral("Погрешность импульсов не вычислена");
    if (currentUsed) {
        // Reset first, so that an error left by the last current sample never survives when the
        // scale or a value is missing. Without a current output the error is left alone, and
        // ColumnPassed ignores it.
        column.CurrentError.reset();
        if (scale && column.ExpectedCurrent && column.MeasuredCurrent)
            column.CurrentError =
                CurrentError(*scale, *column.ExpectedCurrent, *column.MeasuredCurrent);
        if (!column.CurrentError) lines << QStringLiteral("Погрешность тока не вычислена");
    }
    return lines;
}

bool ColumnPassed(const TVolumeColumn& column, bool currentUsed, double currentTolerance) {
    return Below(column.FlowError, kFlowTolerance) && Below(column.PulseError, kFlowTolerance) &&
           Below(column.VolumeError, kFlowTolerance) &&
           (!currentUsed || Below(column.CurrentError, currentTolerance));
}

}  // namespace trelon::wizard
