// The flow simulator's simulations: a flow open-ended or for the time a volume takes, the
// pulses and the time written for them, and the stop.
#include "answer_values.h"
#include "imr_simulation_math.h"
#include "imr_simulator.h"
#include "operator_log.h"
#include "wait_tracker.h"

namespace trelon::wizard {

using namespace imr;

// Calibrates only while values_.Calibrated is unset, but counts the autocirculations on every
// call. A failed count returns false before StartCalibrated, so even a failed calibration leaves
// no log line here.
bool TFlowSimulator::SimulateFlow(double flow) {
    const bool calibrated = values_.Calibrated || CalibrateImr();
    if (!CountAutoCirculations()) return false;
    return StartCalibrated(calibrated, flow, false, 0);
}

// Does not count the autocirculations again; the pulses use values_.Circulations as last read.
bool TFlowSimulator::SimulateVolume(double volume, double flow) {
    const bool calibrated = values_.Calibrated || CalibrateImr();
    return StartCalibrated(calibrated, flow, true, volume);
}

// The common end of both simulations: it refuses and logs when calibration failed, otherwise it
// hands the flow on to StartSimulation.
bool TFlowSimulator::StartCalibrated(bool calibrated, double flow, bool timed, double volume) {
    if (!calibrated) {
        Log().AddLog(QStringLiteral("...процедура калибровки ИМР не выполнена..."));
        return false;
    }
    // Only a calibration that succeeded spares the next simulation its calibration.
    values_.Calibrated = true;
    if (!StartSimulation(timed, volume, flow)) {
        Log().AddLog(QStringLiteral("...процедура начать имитацию расхода ") + LogNumber(flow) +
                     QStringLiteral(" не выполнена..."));
        return false;
    }
    Log().AddLog(QStringLiteral("Начало имитации расхода ") + LogNumber(flow));
    // The volume line is added only for a timed simulation, after the flow line.
    if (timed) Log().AddLog(QStringLiteral("Начало имитации объема ") + LogNumber(volume));
    return true;
}

// Writes in a fixed order: the pulses, then the time, then START. A failure returns false at once,
// and the earlier writes are not undone.
bool TFlowSimulator::StartSimulation(bool timed, double volume, double flow) {
    if (!IsConnected()) return false;
    // The count is checked as read (not as shown, N − 1) before anything is written.
    if (!ImrCirculationsInRange(values_.Circulations)) {
        Log().AddLog(QStringLiteral("Число автоциркуляций какое-то не такое (700..850):") +
                     QString::number(values_.Circulations));
        return false;
    }
    // Flow 0 writes the stop and shows 0. Unlike StopSimulation, it leaves Calibrated set and
    // emits no SimulationStopped.
    if (flow == 0) {
        if (!WriteStop(kStopCommand)) return false;
        ShowSimulatedFlow(0);
        return true;
    }
    emit DelayText(QStringLiteral("dT=") + LogNumber(values_.Delay));
    const TImrPulses pulses = ImrPulsesForFlow(flow, values_.Circulations, values_.Delay);
    if (!pulses.Ok) {
        Log().AddLog(pulses.Failure);
        return false;
    }
    const QString k = QString::number(pulses.Pulses);
    if (!Write(kWriteDelayedPulses, pulses.Pulses).Ok()) {
        Log().AddLog(QStringLiteral("Не удалось записать количество задержанных импульсов (") + k +
                     QStringLiteral(") "));
        return false;
    }
    Log().AddLog(QStringLiteral("Записано импульсов ") + k);
    // The flow shown is the one the rounded pulses give, not the flow asked for.
    ShowSimulatedFlow(pulses.Flow);
    quint32 milliseconds = 0;
    if (timed) {
        // Must follow ShowSimulatedFlow, which has just set values_.SimulatedFlow to pulses.Flow.
        const TImrSimulationTime time = ImrSimulationTime(volume, values_.SimulatedFlow);
        if (!time.Ok) {
            Log().AddLog(time.Failure);
            return false;
        }
        milliseconds = time.Milliseconds;
        Log().AddLog(QStringLiteral("Время имитации ") + QString::number(milliseconds));
    } else {
        Log().AddLog(QStringLiteral("Время имитации 0."));
    }
    // An open-ended simulation writes time 0 here.
    if (!Write(kWriteSimulationTime, milliseconds).Ok()) {
        Log().AddLog(QStringLiteral("Запись времени имитации не прошла "));
        return false;
    }
    if (!Write(kCalibrateCommand, kStart).Ok()) {
        Log().AddLog(QStringLiteral("Не удалось записать команду START"));
        return false;
    }
    // A retried stop whose answer arrives after this finds stopPending_ false and does not call
    // Stopped. The next tick of the retry timer stops the timer.
    stopPending_ = false;  // a stop sent later would end this simulation
    return true;
}

// When it is disconnected or the write fails, the stop is left pending and the retry timer runs.
// Only a stop the device took clears the flow and Calibrated.
bool TFlowSimulator::StopSimulation() {
    if (!IsConnected() || !WriteStop(kStopSimulationCommand)) {
        KeepStopPending();
        return false;
    }
    Stopped();
    return true;
}

// Clearing Calibrated makes the next SimulateFlow or SimulateVolume calibrate again. The flow goes
// to 0 without SimulatedFlowReading; SimulationStopped is emitted instead.
void TFlowSimulator::Stopped() {
    values_.SimulatedFlow = 0;
    values_.Calibrated = false;
    emit SimulationStopped();
}

bool TFlowSimulator::WriteStop(const TRegisterRow& use) {
    // The answer to a pending stop sent again may be the one this takes.
    stopSent_ = false;
    if (Write(stop_.As(use), kStop).Ok()) {
        stopPending_ = false;
        return true;
    }
    Log().AddLog(QStringLiteral("Не удалось записать команду STOP"));
    return false;
}

// The timer starts only if it is not already running, so repeated failures do not restart its
// interval.
void TFlowSimulator::KeepStopPending() {
    stopPending_ = true;
    if (!stopRetry_.isActive()) stopRetry_.start();
}

// Runs on each tick of stopRetry_. It sends at most one stop at a time, and stops its own timer
// once nothing is pending.
void TFlowSimulator::RetryStop() {
    if (!stopPending_) {
        stopRetry_.stop();
        return;
    }
    // Nothing goes out from under a wait: a run or an operation of a page is under way.
    const TWaitTracker* tracker = TWaitTracker::Main();
    if (stopSent_ || !IsConnected() || (tracker && tracker->Depth() > 0)) return;
    // Clears stopSent_ so a later tick may send again. A failed answer leaves the stop pending for
    // the next tick. An answer that comes after a start or another stop has cleared stopPending_
    // changes nothing.
    const auto taken = [this](const TAnswer& answer) {
        stopSent_ = false;
        if (!answer.Ok() || !stopPending_) return;
        stopPending_ = false;
        Log().AddLog(QStringLiteral("Имитация расхода остановлена"));
        Stopped();
    };
    // The write does not wait. stopSent_ records whether the request went out, and its answer
    // comes later through taken.
    stopSent_ =
        Write(stop_.As(kStopSimulationCommand), kStop, {.OnAnswer = taken, .Wait = false}).Ok();
}

// Stores the first number of the answer truncated to quint32. An answer without a number keeps the
// previous value and still returns true.
bool TFlowSimulator::ReadSimulationTime() {
    if (!IsConnected()) return false;
    auto store = [this](const TAnswer& a) {
        if (std::optional<double> ms = FirstNumber(a)) values_.SimulationTimeMs = quint32(*ms);
    };
    if (Call(kReadSimulationTime, {.OnAnswer = store}).Ok()) return true;
    Log().AddLog(QStringLiteral("Не удалось считать время имитации"));
    return false;
}

void TFlowSimulator::ShowSimulatedFlow(double flow) {
    values_.SimulatedFlow = flow;
    emit SimulatedFlowReading(flow);
}

}  // namespace trelon::wizard
