/*
 * Runs the flow-rate verification of one channel. After preparing the devices and asking the
 * operator to connect, it writes 0 as the channel's zero offset and cutoff, then simulates three
 * flows in turn, each for the settling plus measuring time. Flow and simulated-flow readings
 * arrive as signals from the flowmeter and the simulator and count into the current point only
 * while sampling_ is set and a point is under way; currents are read in the same loop. After the
 * second point the zero offset is computed from points 1 and 2, written negated and used to
 * correct those two points. Judge stores the run and announces the verdict.
 */
#include "flow_verification.h"

#include "connection_prompt.h"
#include "context.h"
#include "device_clock.h"
#include "flow_log.h"
#include "flow_zero_correction.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "value_text.h"

namespace trelon::wizard {

TFlowVerification::TFlowVerification(TVerificationContext& context, TVerificationRecords& records,
                                     TOperatorDialogs& dialogs, QObject* parent)
    : TProcedure(context, records, dialogs, parent), pointClock_(context.Clock()) {
    // Connected once for the object's life; the handlers filter out readings that arrive outside a
    // point.
    connect(&context.Flowmeter(), &TFlowmeter::FlowReading, this,
            &TFlowVerification::OnFlowReading);
    connect(&context.Simulator(), &TFlowSimulator::SimulatedFlowReading, this,
            &TFlowVerification::OnSimulatedFlow);
}

bool TFlowVerification::Run() {
    TRun run(*this, [this] { Finish(); });
    if (!run.Started()) return false;
    emit NavigationChanged(false, false);
    // The settings file's "logq" is read at every start.
    flowLog_ = FlowLogSwitchedOn(Options().SettingsFile);
    // Logs which settings file the switch was read from.
    Log().AddLog(QStringLiteral("файл ") + Options().SettingsFile);
    const bool ok = Steps();
    if (!ok) SetHint(QStringLiteral("Ошибка работы. Смотрите \"лог\""));
    return ok;
}

// Always afterwards: the simulator stopped and the wizard's navigation given back.
void TFlowVerification::Finish() {
    sampling_ = false;
    Context().Simulator().StopSimulation();
    emit NavigationChanged(true, IsDone());
}

void TFlowVerification::Stop() {
    if (!IsRunning()) return;
    Log().AddLog(QStringLiteral("... прервано пользователем..."));
    emit ProgressChanged(0, settings_.TotalS());
    TProcedure::Stop();
}

bool TFlowVerification::Steps() {
    SetHint({});
    SetRunning(true);  // "стоп" is heard from the first step on
    if (!Prepare()) return false;
    TFlowmeter& fz = Context().Flowmeter();
    emit ZeroOffsetShown(0);
    // The offset display is reset before anything is measured.
    if (!fz.ReadCalibCurrents() || !fz.ReadSlots() || !Continues()) return false;

    const TCurrentSetup& current = Context().Current();
    // Reset at each run so nothing carries over from an earlier channel or attempt.
    run_ = TFlowRun{};
    run_.Channel = channel_;
    run_.Identity = StartFlowRecord(channel_);
    run_.CurrentUsed = current.CurrentOutputUsed;
    if (run_.CurrentUsed) {
        // Computed only with a current output; without one the scale stays missing and current
        // errors stay missing too.
        run_.Scale = CurrentScale(current.RangeLow, current.RangeHigh, current.AdapterMode,
                                  fz.Values().SlotTypes, fz.Values().CalibCurrents);
        Log().AddLog(QStringLiteral("Будет применена погрешность для тока ") +
                     DecimalText(run_.CurrentTolerance));
    }
    Dialogs().Beep();
    if (!Dialogs().Ask(ConnectionPrompt(channel_, current, fz.Values().SlotTypes,
                                        Context().CurrentMeter().SelectedChannel()))) {
        Log().AddLog(QStringLiteral("...прервано..."));
        // Declining ends the run; the page counts as done only when PlaceMetrolog is off.
        SetDone(!Options().PlaceMetrolog);
        return false;
    }
    // Offset and cutoff are zeroed so points 1 and 2 are measured without an earlier correction,
    // which ApplyZeroOffset needs to derive the new offset.
    if (!Continues() || !fz.WriteZeroOffset(channel_, 0) || !fz.WriteCutoff(channel_, 0))
        return false;
    WriteChannelPrism(Context(), prism_, channel_);
    if (!Continues()) return false;

    Log().AddLog(
        QStringLiteral("НАЧАЛО процесса поверки по расходу и расчета смещения нуля канала ") +
        QString::number(channel_ + 1));
    point_ = 0;
    // The log path is fixed for the whole run from the electronic unit's serial number.
    flowLogPath_ = FlowLogPath(Options().ReportFolder, fz.Values().SecondarySerial);
    emit RunStarted(run_.CurrentUsed);
    // Point 3 is measured after the offset has been written, so only points 1 and 2 need
    // correcting.
    for (int number = 1; number <= 3; ++number) {
        if (!MeasurePoint(number)) return false;
        if (number == 2 && !ApplyZeroOffset()) return false;
    }
    Judge();
    return true;
}

// The devices ready, the channel known, the flowmeter in verification mode (a flowmeter that
// does not reach it ends the run) and the calibration currents read.
bool TFlowVerification::Prepare() {
    channel_ = ReadyChannel();
    return channel_ >= 0 && Continues() && EnterVerificationMode() &&
           Context().Flowmeter().ReadCalibCurrents() && Continues();
}

int TFlowVerification::Countdown() const {
    // Seconds left in the point: with 60 + 60 s and 45 s elapsed it is 75.
    return settings_.TotalS() - pointClock_.Elapsed();
}

// Simulates the point's flow and samples until its time is up. A point that averaged no
// flow ends the run: nothing computed from it may reach the flowmeter.
bool TFlowVerification::MeasurePoint(int number) {
    TFlowPoint& point = run_.Points[size_t(number - 1)];
    point_ = number;
    // The point starts empty; samples of any earlier attempt are dropped.
    point = StartedPoint(settings_.Point(number - 1));
    emit PointChanged(number);
    sampling_ = true;
    if (!Context().Simulator().SimulateFlow(point.Point) || !Continues()) return false;
    // The simulator's reported flow is kept rather than the setting; OnSimulatedFlow may replace
    // it later.
    point.Simulated = Context().Simulator().Values().SimulatedFlow;
    emit SimulatedFlowShown(*point.Simulated);
    emit PointChanged(number);
    pointClock_.Restart();
    const int total = settings_.TotalS();
    emit PointStarted(number, Clock().NowMs(), settings_.CountStepSZ, total, *point.Simulated);
    TFlowmeter& fz = Context().Flowmeter();
    TCurrentMeter& ipt = Context().CurrentMeter();
    int shown = -1;
    while (Continues() && Countdown() > 0) {
        // Progress is emitted only when the whole-second count changes.
        if (const int elapsed = pointClock_.Elapsed(); elapsed != shown)
            emit ProgressChanged(shown = elapsed, total);
        if (!fz.ReadFlow(channel_)) {
            Pause();  // a failing read waits for the next tick
            continue;
        }
        // The current is read only after a successful flow read, so lastFlow_ is the flow just
        // reported.
        if (run_.CurrentUsed && Continues() && ipt.ReadCurrents()) {
            OnCurrent(ipt.SelectedCurrent());
            Log().AddLog(QStringLiteral("ток ") + LogNumber(ipt.SelectedCurrent()));
        }
    }
    sampling_ = false;
    // IsRunning is false after the operator's stop; Continues can fail for other reasons, handled
    // below.
    if (!IsRunning()) {
        SetDone(!Options().PlaceMetrolog);  // stopped by the operator
        return false;
    }
    if (!Continues() || !SimulatorStillSimulates()) return false;
    emit ProgressChanged(total, total);
    emit PointChanged(number);
    // An empty text means enough flow samples were counted.
    const QString few = TooFewSamples(point.Flow.Count());
    if (!few.isEmpty()) {
        Log().AddLog(QStringLiteral("В точке ") + LogNumber(point.Point) + u' ' + few);
        return false;
    }
    return true;
}

bool TFlowVerification::ApplyZeroOffset() {
    // No offset from the two points ends the run before anything is written.
    const std::optional<double> t = PointsZeroOffset(run_.Points[0], run_.Points[1]);
    if (!t) return false;
    run_.ZeroOffset = *t;
    TFlowmeter& fz = Context().Flowmeter();
    // The offset is written negated, e.g. 0.2 is written as -0.2, and read back to show what the
    // flowmeter holds.
    if (!fz.WriteZeroOffset(channel_, -*t) || !Continues() || !fz.ReadZeroOffsets() || !Continues())
        return false;
    run_.ZeroOffsetRead = fz.Values().ZeroOffsets[size_t(channel_)];
    emit ZeroOffsetShown(*run_.ZeroOffsetRead);
    for (int number = 1; number <= 2; ++number) {
        CorrectByZeroOffset(run_.Points[size_t(number - 1)], number, *t, run_.Scale,
                            run_.CurrentUsed, Log());
        emit PointChanged(number);
    }
    return true;
}

// The verdict, the archive and the operator's message.
void TFlowVerification::Judge() {
    bool passed = true;
    // Every point is logged and judged; PointPassed comes before passed so a failed point does not
    // skip the rest.
    for (const TFlowPoint& point : run_.Points) {
        Log().AddLog(QStringLiteral("В точке ") + LogNumber(point.Point) +
                     QStringLiteral(" отклонение=") +
                     (point.MeanError ? LogNumber(*point.MeanError) : QStringLiteral("—")));
        passed = PointPassed(point, run_.CurrentUsed, run_.CurrentTolerance) && passed;
    }
    run_.Passed = passed;
    SetDone(true);
    // The run is stored for the channel whether it passed or not.
    Records().Flow[size_t(channel_)] = run_;
    SetRunning(false);
    lastCompleted_ = channel_;
    emit RunCompleted(passed);
    if (!passed) {
        Dialogs().Tell(QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой."));
        Log().AddLog(QStringLiteral("Процесс остановлен. Погрешность выше допустимой."));
        return;
    }
    // As a step of the stability check the run hands over to no page, so it announces none.
    if (PostsNavigation() &&
        Dialogs().Timed(QStringLiteral("Переход"),
                        QStringLiteral("Сейчас будет осуществлен переход\rк поверке по объему"),
                        Options().DialogDelay))
        RequestPage(TNextPage::VolumeVerification);
}

void TFlowVerification::OnFlowReading(double flow) {
    // Kept even outside sampling so a current sample is always compared with the latest flow.
    lastFlow_ = flow;
    if (!sampling_ || !IsRunning() || point_ < 1) return;
    const qint64 now = Clock().NowMs();
    emit FlowShown(now, flow);
    Log().AddLog(QString::asprintf("расход %f", flow));
    // Readings before settling are shown and logged but not counted.
    if (Settled()) {
        AddFlowSample(run_.Points[size_t(point_ - 1)], now, flow);
        emit PointChanged(point_);
    }
    // Each reading while sampling is either appended to the flow log or beeped.
    if (flowLog_)
        AppendFlowLog(flowLogPath_, flow);
    else
        Dialogs().Beep();
}

void TFlowVerification::OnSimulatedFlow(double flow) {
    // A new simulated flow recomputes the errors of all samples counted so far.
    if (!sampling_ || !IsRunning() || point_ < 1) return;
    TFlowPoint& point = run_.Points[size_t(point_ - 1)];
    point.Simulated = flow;
    RecomputeFlowErrors(point);
    emit SimulatedFlowShown(flow);
}

void TFlowVerification::OnCurrent(double current) {
    if (!sampling_ || !IsRunning() || !Settled()) return;
    TFlowPoint& point = run_.Points[size_t(point_ - 1)];
    const qint64 now = Clock().NowMs();
    AddCurrentSample(point, run_.Scale, lastFlow_, now, current, Log());
    // The expected current shown comes from the same last flow the sample was judged against.
    emit CurrentShown(now, current,
                      run_.Scale ? ExpectedCurrent(*run_.Scale, lastFlow_) : std::nullopt);
    emit PointChanged(point_);
}

}  // namespace trelon::wizard
