/*
 * Drives the current-slot calibration page: it reads and changes the flowmeter's slot types,
 * calibrates each slot of the current type point by point and reads the stored calibration
 * currents back. Each public action runs inside a TRun guard that reports whether it could start.
 * The page learns everything through signals. A slot's calibration asks the operator to connect,
 * puts the flowmeter in the working mode, sends START, measures the four points, checks and writes
 * them, then sends STOP. slotTypes_ and slotsKnown_ come from the last good slot read and decide
 * which slots RunAuto calibrates.
 */
#include "current_calibration.h"

#include <algorithm>

#include "context.h"
#include "link_codes.h"
#include "mode_step.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "records.h"
#include "value_text.h"
#include "verification_math.h"

namespace trelon::wizard {

// The slot commands go to the context's flowmeter and log their traffic to the context's log.
TCurrentCalibrationRun::TCurrentCalibrationRun(TVerificationContext& context,
                                               TVerificationRecords& records,
                                               TOperatorDialogs& dialogs, QObject* parent)
    : TProcedure(context, records, dialogs, parent),
      commands_(context.Flowmeter(), context.Log()) {}

QString TCurrentCalibrationRun::PointText(int point) {
    return QString::number(kCalibrationPoints[size_t(point)]);
}

// One-based, first match wins: types {current, current} give 1, {other, current} give 2.
int TCurrentCalibrationRun::CurrentSlot() const {
    if (slotTypes_[0] == kCurrentSlotType) return 1;
    if (slotTypes_[1] == kCurrentSlotType) return 2;
    return 0;
}

bool TCurrentCalibrationRun::ReadSlotInfo() {
    TRun run(*this, {});
    return run.Started() && ReadSlots();
}

// The controls are disabled first; a failed read returns before they are enabled again, so they
// stay disabled.
bool TCurrentCalibrationRun::ReadSlots() {
    emit NavigationChanged(false, false);
    emit ControlsEnabled(false);
    TFlowmeter& fz = Context().Flowmeter();
    if (!fz.ReadSlots()) return false;
    slotTypes_ = {fz.Values().SlotTypes[0], fz.Values().SlotTypes[1]};
    slotsKnown_ = true;
    // Without a current slot there is nothing to calibrate, so the page counts as done.
    SetDone(CurrentSlot() == 0);
    emit SlotsShown(slotTypes_[0], slotTypes_[1], CurrentSlot());
    emit ControlsEnabled(true);
    emit NavigationChanged(true, IsDone());
    return true;
}

// The inner block ends this run before RunAuto begins its own.
bool TCurrentCalibrationRun::ChangeSlotType(int slot, int type) {
    {
        TRun run(*this, {});
        if (!run.Started()) return false;
        // The slots are read again even after a failed write, so the page shows what the device
        // holds.
        const bool written = commands_.WriteSlotType(slot, type) == mbcOK;
        if (!ReadSlots() || !written) return false;
    }
    // Example: changing slot index 0 to the current type makes CurrentSlot() 1, so RunAuto
    // calibrates; changing index 1 while index 0 is already current leaves CurrentSlot() at 1, so
    // nothing is calibrated and the result is true.
    return CurrentSlot() != slot + 1 || RunAuto();
}

bool TCurrentCalibrationRun::RunAuto() {
    // Whatever ends the run, progress is cleared and the controls and navigation are given back.
    TRun run(*this, [this] {
        emit ProgressChanged(0, 0);
        emit ControlsEnabled(true);
        emit NavigationChanged(true, IsDone());
    });
    if (!run.Started()) return false;
    emit NavigationChanged(false, false);
    emit ControlsEnabled(false);
    SetDone(false);
    stopped_ = false;
    // A failing slot does not keep the other from being calibrated; only the operator's stop skips
    // later slots.
    for (int slot : {0, 1}) {
        if (slotTypes_[size_t(slot)] != kCurrentSlotType || stopped_) continue;
        if (!CalibrateSlot(slot)) SetHint(QStringLiteral("ошибка калибровки. Смотрите \"лог\""));
    }
    if (CurrentSlot() == 0) {
        SetHint(QStringLiteral("Токовые слоты не обнаружены."));
        // Slots read and none of the current type: nothing to calibrate. Slots never read
        // leave the page not done.
        SetDone(slotsKnown_);
    }
    // Done is set by each successful slot and not cleared by a later failure, so one calibrated
    // slot makes the result true.
    return IsDone();
}

void TCurrentCalibrationRun::Stop() {
    if (!IsRunning()) return;
    // Set before the base stop so that RunAuto's loop skips any slot not yet begun.
    stopped_ = true;
    Log().AddLog(QStringLiteral("Прервано пользователем"));
    TProcedure::Stop();
}

bool TCurrentCalibrationRun::CalibrateSlot(int slot) {
    const QString number = QString::number(slot + 1);
    Dialogs().Beep();
    const QString connect = QStringLiteral("Подключите токовый выход слота №") + number +
                            QStringLiteral("\rко входу ИПТ №") +
                            QString::number(Context().CurrentMeter().SelectedChannel());
    if (!Dialogs().Ask(connect)) {
        Log().AddLog(QStringLiteral("...прервано..."));
        return false;
    }
    bool waited = false;
    // Records whether EnterMode invoked the Waiting callback; the hint changes only then.
    const auto waiting = [this, &waited] {
        waited = true;
        SetHint(QStringLiteral("переводим прибор в режим \"рабочий\""));
    };
    if (!EnterMode(Context().Flowmeter(), Log(), false, {.Waiting = waiting})) {
        // Commanded, yet not in the working mode when the wait ended.
        if (waited)
            Log().AddLog(QStringLiteral("Калибровать токовые слоты можно только в рабочем режиме"));
        return false;
    }
    SetHint(QStringLiteral("калибровка слота №") + number);
    Log().AddLog(QStringLiteral("НАЧАЛО калибровки дополнительного слота №") + number);
    // Cleared so that a point not yet measured shows as none.
    measured_ = {};
    emit PointsCleared();
    SetRunning(true);
    // A failed START returns before StopCalibration; no stop command follows it.
    if (commands_.WriteCalibrating(slot, true) != mbcOK) {
        Log().AddLog(QStringLiteral("Не удалось записать команду START"));
        return false;
    }
    const bool ok = MeasureAndWrite(slot);
    // Once started, the slot's calibration is always stopped, whatever ended it.
    StopCalibration(slot);
    if (!ok) return false;
    SetHint(QStringLiteral("Калибровка закончена"));
    SetDone(true);
    return true;
}

bool TCurrentCalibrationRun::MeasureAndWrite(int slot) {
    for (int point = 0; point < int(kCalibrationPoints.size()); ++point)
        if (!MeasurePoint(slot, point)) return false;
    std::array<double, 4> currents{};
    // Every point holds a value here: MeasurePoint returns true only after storing one.
    for (size_t point = 0; point < currents.size(); ++point) currents[point] = *measured_[point];
    // emplace replaces any earlier record of this slot, so the record exists even when the values
    // are rejected.
    TCurrentCalibration& record = Records().Calibrations[size_t(slot)].emplace();
    record.Slot = slot;
    record.Measured = measured_;
    record.Plausible = CalibrationPlausible(currents);
    if (!record.Plausible) {
        Log().AddLog(QStringLiteral("что-то значения токов подозрительные... >0.8%"));
        Log().AddLog(
            QStringLiteral("Проверьте физическое наличие токового выхода и подключения к ИПТ"));
        return false;
    }
    record.Written = WriteCalibration(slot);
    return record.Written;
}

// Tells the flowmeter which nominal current to drive, then reads the meter for 10 s of the clock
// (10000 ms).
bool TCurrentCalibrationRun::MeasurePoint(int slot, int point) {
    if (commands_.WritePoint(slot, point) != mbcOK) {
        Log().AddLog(QStringLiteral("Не удалось записать измеряемый ток!"));
        return false;
    }
    TCurrentMeter& meter = Context().CurrentMeter();
    const TSecondsCounter seconds(Clock());
    const qint64 length = kCalibrationPointSeconds * 1000;
    emit ProgressChanged(0, kCalibrationPointSeconds);
    // The value kept is the last one the meter gave during the point.
    std::optional<double> current;
    while (Continues() && seconds.ElapsedMs() < length) {
        if (meter.ReadCurrents()) {
            current = meter.SelectedCurrent();
            emit PointMeasured(point, *current);
        } else {
            Pause();
        }
        // Clamped so the bar never passes its end, e.g. 11 elapsed seconds show as 10.
        emit ProgressChanged(std::min(seconds.Elapsed(), kCalibrationPointSeconds),
                             kCalibrationPointSeconds);
    }
    emit ProgressChanged(0, kCalibrationPointSeconds);
    // A stop is checked before the missing value, so it is not logged as a read failure.
    if (!Continues()) return false;
    if (!current) {
        Log().AddLog(QStringLiteral("Не удалось считать ток ИПТ в точке ") + PointText(point) +
                     QStringLiteral(" мА"));
        return false;
    }
    measured_[size_t(point)] = current;
    return true;
}

// Points are written in order, each awaited; the first failure stops the rest and leaves later
// labels unchanged.
bool TCurrentCalibrationRun::WriteCalibration(int slot) {
    for (int point = 0; point < int(measured_.size()); ++point) {
        const int result = commands_.WriteCalibCurrent(slot, point, *measured_[size_t(point)]);
        emit PointStatus(point, ResultText(result));
        if (result != mbcOK) {
            Log().AddLog(QStringLiteral("Не удалось записать калибровочный ток ") +
                         PointText(point) + QStringLiteral(" мА"));
            return false;
        }
    }
    return true;
}

void TCurrentCalibrationRun::StopCalibration(int slot) {
    emit ProgressChanged(0, 0);
    // A failed STOP is only logged; the caller's result does not change.
    if (commands_.WriteCalibrating(slot, false) != mbcOK)
        Log().AddLog(QStringLiteral("Не удалось записать команду STOP"));
}

bool TCurrentCalibrationRun::ReadBack() {
    TRun run(*this, {});
    TFlowmeter& fz = Context().Flowmeter();
    if (!run.Started() || !fz.ReadCalibCurrents()) return false;
    // The currents are interleaved by slot: slot index 1, point 3 reads element 2*3+1 = 7. No
    // current slot shows nothing.
    if (const int slot = CurrentSlot() - 1; slot >= 0)
        for (int point = 0; point < int(kCalibrationPoints.size()); ++point)
            emit PointStatus(point,
                             DecimalText(fz.Values().CalibCurrents[size_t(2 * point + slot)]));
    return true;
}

}  // namespace trelon::wizard
