// What the verification procedures keep of a completed run, per channel: the point records
// they judged and every sample they averaged, at the device clock's time. The report takes
// its figures from here, and a value a run could not compute stays missing (std::nullopt).
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

#include "sample_stats.h"
#include "verification_math.h"

namespace trelon::wizard {

inline constexpr int kRecordChannels = 4;

// The flowmeter a run measured, as the flowmeter's page knew it when the run started.
struct TMeterIdentity {
    quint32 SecondarySerial = 0;
    quint32 PrimarySerial = 0;
    QString ModelSuffix;
    bool operator==(const TMeterIdentity&) const = default;
};

// Whom a run measured and in which verification session: a report takes only runs of the
// flowmeter, channel and session it reports.
struct TRunIdentity {
    TMeterIdentity Meter;
    quint64 Session = 0;
    bool operator==(const TRunIdentity&) const = default;
};

// A mean of fewer samples than this is not judged: the run ends without a verdict.
inline constexpr int kFewestJudgedSamples = 3;
// Empty when `count` flow samples are enough to judge on, else what the log says of them.
QString TooFewSamples(int count);

// One sample a run averaged.
struct TSample {
    enum class TKind { Flow, Current, Pulses, Volume };
    qint64 TimeMs = 0;  // device clock
    TKind Kind = TKind::Flow;
    double Value = 0;
};

// A point of the verification by flow rate.
struct TFlowPoint {
    double Point = 0;                 // the flow asked for, m3/h
    std::optional<double> Simulated;  // S, as the simulator reported it during the point
    TSampleStats Flow;                // averaged flows; points 1 and 2 corrected by the offset
    std::optional<double> MeanError, MaximumError, MinimumError;
    std::optional<double> ExpectedCurrent;
    std::optional<double> MeasuredCurrent, MinimumCurrent, MaximumCurrent;
    std::optional<double> CurrentError, MinimumCurrentError, MaximumCurrentError;
    std::vector<TSample> Samples;
};

struct TFlowRun {
    int Channel = -1;
    TRunIdentity Identity;
    bool CurrentUsed = false;
    double CurrentTolerance = kCurrentTolerance;
    std::optional<TCurrentScale> Scale;
    double ZeroOffset = 0;  // t: what the channel read too much before the correction
    std::optional<double> ZeroOffsetRead;  // the channel's offset read back afterwards
    std::array<TFlowPoint, 3> Points;
    bool Passed = false;
};

// A column (one accumulation) of the verification by volume.
struct TVolumeColumn {
    std::optional<double> Simulated;  // simulated flow at the end
    TSampleStats Flow;
    std::optional<double> FlowError;
    std::optional<double> SimulatedVolume, MeasuredVolume, VolumeError;
    std::optional<double> ExpectedCurrent, MeasuredCurrent, MinimumCurrent, MaximumCurrent;
    std::optional<double> CurrentError;
    std::optional<qint64> ExpectedPulses, CountedPulses;
    std::optional<qint64> MinimumPulses, MaximumPulses;
    std::optional<double> PulseError;
    int DurationS = 0;  // D, the simulation's length in whole seconds
    int Dropped = 0;    // samples taken after the simulator had ended: not averaged
    std::vector<TSample> Samples;
};

struct TVolumeRun {
    int Channel = -1;
    TRunIdentity Identity;
    bool CurrentUsed = false;
    double CurrentTolerance = kCurrentTolerance;
    int Accumulations = 0;  // 3 at a metrologist's workplace, else 1 copied to all columns
    std::array<TVolumeColumn, 3> Columns;
    bool Passed = false;
};

// The calibration of a current slot.
struct TCurrentCalibration {
    int Slot = 0;                                   // 0 or 1
    std::array<std::optional<double>, 4> Measured;  // at 0, 4, 5, 20 mA
    bool Plausible = false;
    bool Written = false;
};

// The zero calibration of a channel.
struct TZeroCalibration {
    int Channel = -1;
    std::array<std::optional<double>, 2> Simulated, Mean, Deviation;
    std::optional<double> Offset;      // z
    std::optional<double> OffsetRead;  // read back after the write
    bool Passed = false;
    std::vector<TSample> Samples;
};

// The program's archive of the completed runs, per channel, within one verification
// session: one flowmeter from its first run until "Сменить прибор" or another identity.
struct TVerificationRecords {
    std::array<std::optional<TFlowRun>, kRecordChannels> Flow;
    std::array<std::optional<TVolumeRun>, kRecordChannels> Volume;
    std::array<std::optional<TZeroCalibration>, kRecordChannels> Zero;
    std::array<std::optional<TCurrentCalibration>, 2> Calibrations;  // per slot
    quint64 Session = 1;
    std::optional<TMeterIdentity> SessionMeter;  // whom the session's runs measured

    // A new session: the runs kept so far stay for looking back, but no longer count for
    // any report.
    void NewSession();
    // The identity of a run that starts now on `meter`: a flowmeter other than the
    // session's starts a new session first.
    TRunIdentity RunStarting(const TMeterIdentity& meter);
    // The channel's runs that a report of `meter` may use: of this session and that meter.
    const TFlowRun* FlowOf(const TMeterIdentity& meter, int channel) const;
    const TVolumeRun* VolumeOf(const TMeterIdentity& meter, int channel) const;
};

}  // namespace trelon::wizard
