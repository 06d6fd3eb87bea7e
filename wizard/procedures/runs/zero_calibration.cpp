/*
 * Implements the zero calibration run. RunAuto wraps Calibrate in a TRun whose closing action
 * resets the progress, gives the navigation back and stops the simulator. Calibrate checks the
 * channel and gets the operator's confirmation, clears the channel's old offset and measures each
 * point through MeasurePoint. It then derives the offset from the two deviations, stores the
 * record in the channel's slot of the records, checks the offset against both points and writes it
 * through WriteOffset. record_ is shared by all three methods, and they emit RecordChanged after
 * updating it so the page's grid follows the run.
 */
#include "zero_calibration.h"

#include <algorithm>

#include "context.h"
#include "device_clock.h"
#include "mode_step.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "value_text.h"

namespace trelon::wizard {

TZeroCalibrationRun::TZeroCalibrationRun(TVerificationContext& context,
                                         TVerificationRecords& records, TOperatorDialogs& dialogs,
                                         QObject* parent)
    : TProcedure(context, records, dialogs, parent) {}

bool TZeroCalibrationRun::RunAuto() {
    TRun run(*this, [this] {
        emit ProgressChanged(0, 0);
        emit NavigationChanged(true, IsDone());
        // Whatever ended the run, the simulator makes no flow afterwards.
        Context().Simulator().StopSimulation();
    });
    // When the run cannot start, Calibrate is not called.
    if (!run.Started()) return false;
    // Navigation stays disabled while the calibration runs; the closing action enables it again.
    emit NavigationChanged(false, false);
    return Calibrate();
}

void TZeroCalibrationRun::Stop() {
    // Stopping an idle run does nothing, so no interruption is logged.
    if (!IsRunning()) return;
    TProcedure::Stop();
    emit ProgressChanged(0, 0);
    Log().AddLog(QStringLiteral("... прервано пользователем ..."));
}

bool TZeroCalibrationRun::Calibrate() {
    TFlowmeter& fz = Context().Flowmeter();
    const int channel = ReadyChannel();
    // A negative channel ends the run before the operator is asked anything.
    if (channel < 0) return false;
    const QString number = QString::number(channel + 1);
    if (!Dialogs().Ask(QStringLiteral("Подключите канал ") + number +
                       QStringLiteral(" расходомера к ИМР"))) {
        Log().AddLog(QStringLiteral("...прервано..."));
        return false;
    }
    if (!EnterMode(fz, Log(), true)) return false;
    // Writing 0 first means the flows measured afterwards carry no earlier correction.
    if (!fz.WriteZeroOffset(channel, 0)) return false;
    Log().AddLog(QStringLiteral("НАЧАЛО процесса калибровки нуля канала ") + number);
    SetRunning(true);
    // Resetting the record keeps values from a previous run or channel out of the grid.
    record_ = {};
    record_.Channel = channel;
    emit RecordChanged();
    emit OffsetShown(0);

    // A failed point ends the run at once, so both Deviation entries are set by the time they are
    // dereferenced below.
    for (size_t point = 0; point < kZeroPoints.size(); ++point)
        if (!MeasurePoint(channel, point)) return false;
    const double offset = PairZeroOffset(*record_.Deviation[0], *record_.Deviation[1]);
    record_.Offset = offset;
    emit RecordChanged();
    emit OffsetShown(offset);
    for (size_t point = 0; point < kZeroPoints.size(); ++point)
        Log().AddLog(QStringLiteral("В точке ") + QString::number(kZeroPoints[point]) +
                     QStringLiteral(" отклонение=") + DecimalText(*record_.Deviation[point]));
    Log().AddLog(QStringLiteral("Расчитанное смещение нуля для канала ") + number + u'=' +
                 DecimalText(offset));
    // The record is stored before the plausibility check, so a rejected channel still keeps its
    // deviations and offset, without Passed.
    Records().Zero[size_t(channel)] = record_;

    // The offset must keep every point plausible; a single failing point rejects it unwritten.
    for (size_t point = 0; point < kZeroPoints.size(); ++point)
        if (!ZeroOffsetPlausible(*record_.Simulated[point], *record_.Mean[point], offset)) {
            Log().AddLog(QStringLiteral(
                "Расход плюс смещение выходит за пределы допустимой погрешности 0.8%"));
            return false;
        }
    // Continues is checked again so a Stop during the logging and the checks prevents the write.
    if (!Continues() || !WriteOffset(channel, offset)) return false;
    record_.Passed = true;
    // Stored again, now with Passed and the offset read back.
    Records().Zero[size_t(channel)] = record_;
    // Wanted compares against this, so re-entering the page for the same channel does not
    // calibrate again.
    calibratedChannel_ = channel;
    SetDone(true);
    emit RecordChanged();
    return true;
}

bool TZeroCalibrationRun::MeasurePoint(int channel, size_t point) {
    TFlowmeter& fz = Context().Flowmeter();
    TFlowSimulator& imr = Context().Simulator();
    if (!imr.SimulateFlow(kZeroPoints[point])) return false;
    // Set now so the grid shows the target during the point; overwritten with the final value at
    // the end.
    record_.Simulated[point] = imr.Values().SimulatedFlow;
    emit SimulatedFlow(imr.Values().SimulatedFlow);
    emit RecordChanged();

    // The countdown runs on the device clock; the flows of its last seconds are averaged.
    const TSecondsCounter seconds(Clock());
    const qint64 length = kZeroPointSeconds * 1000;
    // With 25 s per point and 10 averaged, flows count only from 15000 ms to 25000 ms of the
    // device clock.
    const qint64 averagedFrom = (kZeroPointSeconds - kZeroAveragedSeconds) * 1000;
    TSampleStats flows;
    emit ProgressChanged(0, kZeroPointSeconds);
    while (Continues() && seconds.ElapsedMs() < length) {
        if (fz.ReadFlow(channel)) {
            const double flow = fz.Values().Flow;
            emit MeasuredFlow(flow);
            // Earlier flows are only shown through MeasuredFlow; they fall in the settling part
            // and are not averaged.
            if (seconds.ElapsedMs() >= averagedFrom) {
                flows.Add(flow);
                record_.Samples.push_back({Clock().NowMs(), TSample::TKind::Flow, flow});
                record_.Mean[point] = flows.Mean();
                emit RecordChanged();
            }
        } else {
            // A failed read does not end the point; the loop retries after Pause until the time
            // runs out.
            Pause();
        }
        // Clamped because the last pass can end after 25 s.
        emit ProgressChanged(std::min(seconds.Elapsed(), kZeroPointSeconds), kZeroPointSeconds);
    }
    if (!Continues()) return false;
    if (!flows.Count()) {
        Log().AddLog(QStringLiteral("Нет измерений расхода в точке ") +
                     QString::number(kZeroPoints[point]));
        return false;
    }
    // A non-empty text from TooFewSamples means the point has too few samples to average.
    if (const QString few = TooFewSamples(flows.Count()); !few.isEmpty()) {
        Log().AddLog(QStringLiteral("В точке ") + QString::number(kZeroPoints[point]) + u' ' + few);
        return false;
    }
    // The flows averaged are the point's only when the simulator simulated it all along.
    if (!SimulatorStillSimulates()) return false;
    // S as the simulator reports it at the end of the point.
    const double simulated = imr.Values().SimulatedFlow;
    record_.Simulated[point] = simulated;
    // For example, a mean of 13.1 at a simulated 13.0 gives a deviation of 0.1.
    record_.Deviation[point] = *flows.Mean() - simulated;
    emit RecordChanged();
    return true;
}

bool TZeroCalibrationRun::WriteOffset(int channel, double offset) {
    TFlowmeter& fz = Context().Flowmeter();
    if (!fz.WriteZeroOffset(channel, offset)) {
        Log().AddLog(QStringLiteral("Не удалось записать расчитанное смещение нуля..."));
        return false;
    }
    Log().AddLog(QStringLiteral("Считаем смещение нуля канала ") + QString::number(channel + 1));
    // All channels' offsets are read back and this channel's is kept, so the shown offset is the
    // one the device holds.
    if (!fz.ReadZeroOffsets()) {
        Log().AddLog(QStringLiteral("Ошибка чтения!"));
        return false;
    }
    record_.OffsetRead = fz.Values().ZeroOffsets[size_t(channel)];
    emit OffsetShown(*record_.OffsetRead);
    return true;
}

}  // namespace trelon::wizard
