// One column of the verification by volume: the samples an accumulation takes into its
// record, the sampling windows on the elapsed seconds c, and the errors and verdict of the
// column at its end. Free of I/O; what the samples are comes from the run.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "records.h"

namespace trelon::wizard {

// The windows of an accumulation of D seconds with a settling time of SZ seconds: flow
// samples while SZ < c < D - 2, current samples while SZ < c < D. The wizard's own clock c
// starts after the simulator's, so it bounds the settling; the end is judged on the
// simulator's own elapsed time read after the sample, since a slow line or a busy machine
// may put the wizard's clock seconds behind the simulation's end.
struct TVolumeWindow {
    int SettleS = 0;    // SZ
    int DurationS = 0;  // D
    bool TakesFlow(int c) const { return SettleS < c && c < DurationS - 2; }
    bool TakesCurrent(int c) const { return SettleS < c && c < DurationS; }
    bool SimulatedFlowAt(quint32 simulatorMs) const {
        return qint64(simulatorMs) < (qint64(DurationS) - 2) * 1000;
    }
    bool SimulatedCurrentAt(quint32 simulatorMs) const {
        return qint64(simulatorMs) < qint64(DurationS) * 1000;
    }
};

// The column's samples, at the device clock's time.
void AddFlowSample(TVolumeColumn& column, double flow, qint64 timeMs);
// I against the current expected for the last flow; without a scale or a last flow, or when
// that gives no expected current, only the measured, smallest and largest currents change.
void AddCurrentSample(TVolumeColumn& column, const std::optional<TCurrentScale>& scale,
                      std::optional<double> lastFlow, double current, qint64 timeMs);
// The simulator's elapsed time of the simulation: simulated volume S × ms / 3600 / 1000,
// once the column's simulated flow S is known and not 0.
void AddSimulationTime(TVolumeColumn& column, quint32 elapsedMs);
// The flowmeter's volume: the measured volume and the pulses it stands for, round(V × 1000).
void AddVolumeSample(TVolumeColumn& column, double volume, qint64 timeMs);
// The pulse counter's count of its input: counted pulses, their range, and the pulse error
// once expected pulses are known and not 0.
void AddPulseSample(TVolumeColumn& column, double pulses, qint64 timeMs);

// The warning while pulses do not arrive although the flowmeter has counted more than 1 m3.
QString PulseWarning(double pulses, double volume);

// The column's errors at the end of the accumulation, against the simulated flow S: the
// flow error of the mean flow, the volume error and, with a current output, the current
// error of the measured current (none without a scale). A value that cannot be computed stays
// missing; each such value gives a line for the log, as does a division by zero that was avoided.
QStringList FinishColumn(TVolumeColumn& column, bool currentUsed,
                         const std::optional<TCurrentScale>& scale);

// Passed when the flow, pulse and volume errors are each below 0.8 and, with a current
// output, the current error is below the tolerance. A missing value fails.
bool ColumnPassed(const TVolumeColumn& column, bool currentUsed, double currentTolerance);

}  // namespace trelon::wizard
