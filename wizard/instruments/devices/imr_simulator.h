// TFlowSimulator: the rig's flow simulator (ИМР) as the wizard drives it. It calibrates the
// simulator's delay, counts its autocirculations and turns a flow (or a volume at a flow)
// into the delayed pulses and the time it writes. One object serves the whole program, so
// the calibration it keeps (quartz, delay step, offset G, selected set, delay dT) lasts
// from one simulation to the next. Operations return false on failure and leave their log
// lines; what the page shows comes out as signals.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>

#include "device.h"
#include "imr_calibration_formula.h"
#include "imr_map.h"
#include "shared_query.h"

namespace trelon::wizard {

class TDeviceClock;

struct TFlowSimulatorValues {
    // The last status: state, error, last command; -1 while a read is under way, and
    // state 255 after a failed read.
    int State = imr::kStateUnread, Error = imr::kStateUnread, Command = imr::kStateUnread;
    // The calibration, kept for the program's run.
    quint32 Quartz = 0;  // Fq, as last read
    double Step = 0;     // delay step
    double Offset = 0;   // G
    int SelectedSet = 0;
    double Delay = 0;  // dT
    // Set by a successful calibration (or the first simulation after one), cleared by
    // StopSimulation: the next simulation calibrates again.
    bool Calibrated = false;
    int Circulations = 0;  // N as read; shown as N - 1
    double SimulatedFlow = 0;
    quint32 SimulationTimeMs = 0;  // as last read
    bool ControlBit = false;       // coil 2 as last known
};

class TFlowSimulator : public TDevice {
    Q_OBJECT
  public:
    // The clock paces the status polls and the calibration's wait.
    TFlowSimulator(TOperatorLog& log, TDeviceClock& clock, QObject* parent = nullptr);

    const TFlowSimulatorValues& Values() const { return values_; }

    // Reads the status and shows its text (and logs it).
    bool ReadImrStatus();
    // Brings the simulator to state 0: ends the activity of its state and reads the status
    // until it is 0, for a few seconds at most. False in a state no command ends (3, 4,
    // 255 and codes it has no command for).
    bool StopImrActivity();
    // Calibrates the delay, then counts the autocirculations and sets the control bit.
    bool CalibrateImr();
    bool CountAutoCirculations();
    bool WriteImrBit(bool value);

    // An open-ended simulation of a flow in m3/h (0 stops it): calibrates first when the
    // simulator is not calibrated, and counts the autocirculations afresh every time.
    bool SimulateFlow(double flow);
    // A simulation of the flow that lasts until the volume in m3 has passed.
    bool SimulateVolume(double volume, double flow);
    // Writes the pulses for the flow, the time and the start; timed: until the volume.
    bool StartSimulation(bool timed, double volume, double flow);
    // A stop that does not reach the simulator (the line silent, the port or the server
    // gone) stays pending: it is sent again from the event loop while no wait is active,
    // until the simulator takes it, so that it is not left pumping once it answers again.
    // A stop or a start taken meanwhile ends it.
    bool StopSimulation();
    bool StopPending() const { return stopPending_; }
    bool ReadSimulationTime();
    // Keeps the flow really simulated (m3/h) and passes it on.
    void ShowSimulatedFlow(double flow);

  signals:
    void StatusText(const QString& text);  // the three status lines, or the failure
    void CirculationsText(const QString& text);  // "???", N - 1, "ошибка выполнения", "ошибка"
    void DelayText(const QString& text);     // "dT=" and the delay
    void SimulatedFlowReading(double flow);  // from ShowSimulatedFlow
    void SimulationStopped();                // the page shows "0.000"

  private:
    // StopImrActivity with the log line of its failure.
    bool BringToRest();
    bool WaitForIdle();
    bool ReadCalibrationInput();
    // Stores a good answer and gives the line the full log shows of it.
    using TCalibrationStore = std::function<QString(const TAnswer&)>;
    bool ReadForCalibration(const TRegisterRow& row, TCalibrationStore store,
                            const QString& failLog);
    bool StartCalibrated(bool calibrated, double flow, bool timed, double volume);
    bool WriteStop(const TRegisterRow& use);
    void KeepStopPending();
    void RetryStop();
    void Stopped();

    TDeviceClock& clock_;
    TFlowSimulatorValues values_;
    TImrCalibrationInput read_;             // what the last calibration read
    TSharedQuery stop_{imr::kStopCommand};  // stopping before a simulation and stopping it
    bool stopPending_ = false;
    bool stopSent_ = false;  // a pending stop sent again, its answer not yet come
    QTimer stopRetry_;
};

// A number in a log line, in the general format: no exponent for everyday magnitudes
// (50000000, 0.1), no trailing zeros, at most 15 significant digits.
QString LogNumber(double value);

}  // namespace trelon::wizard
