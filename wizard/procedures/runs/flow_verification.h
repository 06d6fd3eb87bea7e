// TFlowVerification: the verification of one flowmeter channel by flow rate. At three flow
// points the flow simulator simulates the point's flow; after the settling time the flows
// the flowmeter reports (and, with a current output, the currents the current meter
// measures) are averaged until the point's time is up. After the second point the channel's
// zero offset is computed, written into the flowmeter and read back, and the first two
// points are corrected by it. The run then judges the nine flow errors (and the nine
// current errors) and keeps the points in the archive of the channel.
#pragma once

#include <optional>

#include "flow_point.h"
#include "prism_writer.h"
#include "procedure.h"
#include "records.h"

namespace trelon::wizard {

class TFlowVerification : public TProcedure {
    Q_OBJECT
  public:
    TFlowVerification(TVerificationContext& context, TVerificationRecords& records,
                      TOperatorDialogs& dialogs, QObject* parent = nullptr);

    void SetSettings(const TFlowSettings& settings) { settings_ = settings; }
    const TFlowSettings& Settings() const { return settings_; }
    // Writes the prism of a channel before it is verified, when each channel has its own.
    void SetPrismWriter(TPrismWriter writer) { prism_ = std::move(writer); }
    // Runs the verification of the flowmeter's current channel; true when the run
    // completed (whatever its verdict, which IsDone and the archive keep), false when a
    // device failed, the operator declined or stopped, or another run is under way.
    bool Run();
    // "стоп".
    void Stop() override;

    // The run's working records, which the page shows while it runs.
    const TFlowRun& Working() const { return run_; }
    // The point being measured, 1 to 3; 0 before the first.
    int CurrentPoint() const { return point_; }
    int LastCompletedChannel() const { return lastCompleted_; }

  signals:
    // A run reached its measurement: the records were reset.
    void RunStarted(bool currentUsed);
    // A point's measurement began at startMs on the device clock: its settling takes
    // settlingS of its totalS seconds.
    void PointStarted(int point, qint64 startMs, int settlingS, int totalS, double simulated);
    // The record of the point changed.
    void PointChanged(int point);
    void FlowShown(qint64 timeMs, double flow);
    void SimulatedFlowShown(double flow);
    // A current accepted, with the current expected for the last flow when there is one.
    void CurrentShown(qint64 timeMs, double current, std::optional<double> expected);
    // The zero offset read back from the flowmeter (0 at the start of a run).
    void ZeroOffsetShown(double offset);
    // The three points are measured and judged.
    void RunCompleted(bool passed);

  private:
    bool Steps();
    bool Prepare();
    bool MeasurePoint(int number);
    bool ApplyZeroOffset();
    void Judge();
    void Finish();
    int Countdown() const;
    void OnFlowReading(double flow);
    void OnSimulatedFlow(double flow);
    void OnCurrent(double current);
    bool Settled() const { return Countdown() < settings_.CountStepAvgRashod; }

    TFlowSettings settings_;
    TPrismWriter prism_;
    TFlowRun run_;
    int channel_ = -1;
    int point_ = 0;
    bool sampling_ = false;  // between the start of a point's simulation and its end
    bool flowLog_ = false;
    QString flowLogPath_;
    double lastFlow_ = 0;
    int lastCompleted_ = -1;
    TSecondsCounter pointClock_;
};

}  // namespace trelon::wizard
