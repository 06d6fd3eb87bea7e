// TZeroCalibrationRun: the zero offset of the flowmeter's current channel from two simulated
// flows. At each point the simulator makes the flow for 25 s of the device clock and the
// channel's flows of the last 10 s are averaged; the deviations of the means from the
// simulated flows give the offset z = -(dQ1 + dQ2) / 2, which is written when both points
// corrected by it stay within 0.8 %, and read back. The simulator is stopped afterwards
// whatever happened. The page shows the record of the run and what the run emits.
#pragma once

#include <array>

#include "procedure.h"
#include "records.h"

namespace trelon::wizard {

// The flows of the two points, m3/h.
inline constexpr std::array<int, 2> kZeroPoints{13, 30};
inline constexpr int kZeroPointSeconds = 25;
inline constexpr int kZeroAveragedSeconds = 10;  // the last seconds of a point

class TZeroCalibrationRun : public TProcedure {
    Q_OBJECT
  public:
    TZeroCalibrationRun(TVerificationContext& context, TVerificationRecords& records,
                        TOperatorDialogs& dialogs, QObject* parent = nullptr);

    // The run under way or the last one: what the grid shows.
    const TZeroCalibration& Record() const { return record_; }
    // The channel of the last successful calibration; -1 before one.
    int CalibratedChannel() const { return calibratedChannel_; }
    // Whether entering the page for the channel calibrates: not done, or done for another.
    bool Wanted(int channel) const { return !IsDone() || calibratedChannel_ != channel; }

    // Calibrates the flowmeter's current channel; true when the offset was written and
    // read back.
    bool RunAuto();
    void Stop() override;

  signals:
    // The record changed (a new run, a point's values, the offset).
    void RecordChanged();
    void MeasuredFlow(double flow);
    void SimulatedFlow(double flow);
    // The offset computed, then the one read back.
    void OffsetShown(double offset);

  private:
    bool Calibrate();
    bool MeasurePoint(int channel, size_t point);
    bool WriteOffset(int channel, double offset);

    TZeroCalibration record_;
    int calibratedChannel_ = -1;
};

}  // namespace trelon::wizard
