// TVolumeVerification: the verification of a flowmeter channel by volume. The flow
// simulator simulates a volume at a flow; meanwhile the run reads the channel's volume and
// flow, the pulses its pulse output sends to the pulse counter and, with a current output,
// the current the current meter measures; then it judges the flowmeter's volume against the
// simulated one, the pulses against the volume, the mean flow against the simulated flow
// and the current against the current expected for the flow. At a metrologist's workplace
// it accumulates three times (three columns), elsewhere once for all three columns. A
// completed run goes into the archive of the channel and hands over to the report.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "prism_writer.h"
#include "procedure.h"
#include "records.h"
#include "volume_column.h"

namespace trelon::wizard {

// The settings of the page, section "PoverVFrm".
struct TVolumeSettings {
    double Rashod = 250.0;  // m3/h, the flow the volume is simulated at
    double Objem = 10.0;    // m3, the volume to accumulate
    int CountStepSZ = 20;   // s, settling time of the flow
};

// What the page shows besides the columns.
struct TVolumeDisplay {
    int Column = 0;  // the column being accumulated, 0..2
    std::optional<double> Volume, SimulatedVolume, Current;
    double Pulses = 0;                // the selected input's count
    std::array<quint32, 4> Counts{};  // the pulse counter's four inputs
    int ColumnsShown = 0;             // columns begun in this run
    QString Warning;                  // pulses do not arrive
};

class TVolumeVerification : public TProcedure {
    Q_OBJECT
  public:
    // How long the flowmeter's volume may take to read 0 after its restart, device time.
    static constexpr int kZeroingBoundS = 30;

    TVolumeVerification(TVerificationContext& context, TVerificationRecords& records,
                        TOperatorDialogs& dialogs, QObject* parent = nullptr);

    TVolumeSettings& Settings() { return settings_; }
    const TVolumeSettings& Settings() const { return settings_; }
    // The working columns of the current (or last) run.
    const TVolumeRun& Current() const { return run_; }
    const TVolumeDisplay& Display() const { return display_; }
    // The channel of the last completed run; -1 before one.
    int LastChannel() const { return lastChannel_; }
    // Writes the prism of a channel before it is verified, when each channel has its own.
    void SetPrismWriter(TPrismWriter writer) { prism_ = std::move(writer); }

    // The run; true when it completed (passed or failed), false when a step failed or it
    // was stopped.
    bool Start();
    void Stop() override;

  signals:
    // A column or a display changed: the page repaints.
    void Changed();
    // The columns were cleared, or a column begins its accumulation (time 0 of its samples).
    void ColumnStarted(int column);
    // What the chart shows, seconds since the column's accumulation began: every flow read
    // while the simulation runs, and the flow and current samples the column averages
    // (expected NaN when unknown).
    void FlowRead(double seconds, double flow);
    void FlowSampled(double seconds, double flow, double simulated);
    void CurrentSampled(double seconds, double current, double expected);
    // Whether the run uses a current output: the page shows the current's group.
    void CurrentUsedChanged(bool used);

  private:
    bool Prepare();
    bool AskToConnect(int channel);
    bool Accumulate(int column);
    // Restarts the channel's volume until it reads 0; false on Stop or when it does not
    // read 0 within the bound (then with the operator's message).
    bool ZeroVolume(int channel);
    // One pass of the accumulation's reads; false when a read failed.
    bool SamplePass(int channel, const TVolumeWindow& window);
    bool ReadVolumeAndPulses(int channel);
    void Afterwards();
    double Seconds() const;

    TVolumeSettings settings_;
    TVolumeRun run_;
    TVolumeDisplay display_;
    std::optional<TCurrentScale> scale_;
    TPrismWriter prism_;
    TSecondsCounter elapsed_;
    int lastChannel_ = -1;
    std::optional<double> lastFlow_;  // the channel's flow last read in this run
};

}  // namespace trelon::wizard
