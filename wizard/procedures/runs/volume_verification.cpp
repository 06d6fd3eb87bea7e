/*
 * Runs the verification by volume on one channel. Start prepares the flowmeter and the run record,
 * then runs one accumulation per column: three at a metrologist's workplace, otherwise one that is
 * copied to the other columns. It then judges the run, stores it in the records under its channel
 * and offers the report page. Each accumulation zeroes the flowmeter's volume and the pulse
 * counter, starts the simulator, and samples in passes timed by elapsed_ until ten seconds past
 * the simulated duration. After the passes it reads the volume and pulses once more. Continues()
 * follows each device step, so a stop ends the run at the next check.
 */
#include "volume_verification.h"

#include <algorithm>
#include <cmath>

#include "connection_prompt.h"
#include "context.h"
#include "device_clock.h"
#include "imr_simulation_math.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

constexpr double kVolumeCutoff = 5.0;  // m3/h: the channel reads 0 at rest
constexpr int kAfterSimulationS = 10;  // the reads go on after the simulation's end
constexpr int kFinalReadAttempts = 3;  // of the volume and pulses after those reads
constexpr int kAccumulationsAtMetrologist = 3;

QString Channel(int channel) {
    return QString::number(channel + 1);
}

}  // namespace

TVolumeVerification::TVolumeVerification(TVerificationContext& context,
                                         TVerificationRecords& records, TOperatorDialogs& dialogs,
                                         QObject* parent)
    : TProcedure(context, records, dialogs, parent), elapsed_(context.Clock()) {}

// The interruption is logged only while a run is in progress; the stopping itself is left to the
// base class.
void TVolumeVerification::Stop() {
    if (IsRunning()) Log().AddLog(QStringLiteral("... прервано пользователем..."));
    TProcedure::Stop();
}

double TVolumeVerification::Seconds() const {
    // Milliseconds since the column's restart, as seconds for the plotted points: 12345 ms gives
    // 12.345.
    return double(elapsed_.ElapsedMs()) / 1000.0;
}

bool TVolumeVerification::Start() {
    // Afterwards is handed to the run guard; it stops the simulator and restores progress and
    // navigation.
    TRun run(*this, [this] { Afterwards(); });
    if (!run.Started()) return false;
    SetRunning(true);
    emit NavigationChanged(false, false);
    // Any early false leaves Records() untouched, because the channel's record is written only
    // after every accumulation succeeded, so an aborted run keeps the earlier record.
    if (!Prepare()) return false;
    run_.Accumulations = Options().PlaceMetrolog ? kAccumulationsAtMetrologist : 1;
    for (int k = 0; k < run_.Accumulations; ++k)
        if (!Accumulate(k)) return false;
    // With one accumulation, columns 1 and 2 become full copies of column 0, samples included, so
    // the report and the verdict see three equal columns.
    for (int k = run_.Accumulations; k < int(run_.Columns.size()); ++k)
        run_.Columns[size_t(k)] = run_.Columns[0];
    display_.ColumnsShown = int(run_.Columns.size());

    // Every column must pass; with copies this is column 0's verdict alone.
    run_.Passed = std::all_of(run_.Columns.begin(), run_.Columns.end(), [&](const auto& c) {
        return ColumnPassed(c, run_.CurrentUsed, run_.CurrentTolerance);
    });
    SetDone(true);
    // The channel from Prepare is non-negative, and indexing also needs it below kRecordChannels.
    Records().Volume[size_t(run_.Channel)] = run_;
    lastChannel_ = run_.Channel;
    SetRunning(false);
    emit Changed();
    if (run_.Passed) {
        // On a pass, the result of the timed dialog decides whether the report page is requested.
        // On a fail, the operator and the log get the same line.
        if (Dialogs().Timed(
                QStringLiteral("Переход"),
                QStringLiteral("Сейчас будет осуществлен переход\rк формированию отчета"),
                Options().DialogDelay))
            RequestPage(TNextPage::Report);
    } else {
        Dialogs().Tell(QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой."));
        Log().AddLog(QStringLiteral("Процесс остановлен. Погрешность выше допустимой."));
    }
    return true;
}

void TVolumeVerification::Afterwards() {
    Context().Simulator().StopSimulation();
    emit ProgressChanged(0, 0);
    // Navigation is turned back on, as Start turned it off at the beginning.
    emit NavigationChanged(true, true);
    emit Changed();
}

// The flowmeter in verification mode on its channel with the cut-off of the accumulation,
// its calibration currents and slots read, and the operator's go.
bool TVolumeVerification::Prepare() {
    TFlowmeter& fz = Context().Flowmeter();
    const int channel = ReadyChannel();
    // A negative channel ends the preparation. Continues() after each device step lets a stop made
    // during that step end it too.
    if (channel < 0 || !Continues() || !EnterVerificationMode()) return false;
    if (!fz.WriteCutoff(channel, kVolumeCutoff) || !Continues()) return false;
    WriteChannelPrism(Context(), prism_, channel);
    Log().AddLog(QStringLiteral("НАЧАЛО процесса поверки накопления объема канала ") +
                 Channel(channel));
    // The calibration currents and slot types read here feed CurrentScale below, so they must be
    // read before the scale is built.
    if (!fz.ReadCalibCurrents() || !fz.ReadSlots() || !Continues()) return false;

    const TCurrentSetup& current = Context().Current();
    // The record is rebuilt from scratch so nothing of an earlier run survives. StartVolumeRecord
    // supplies the identity the report later matches.
    run_ = {};
    run_.Channel = channel;
    run_.Identity = StartVolumeRecord(channel);
    run_.CurrentUsed = current.CurrentOutputUsed;
    // There is no scale without a current output. With one, an empty scale leaves every current
    // error of the run uncomputed.
    scale_ = run_.CurrentUsed
                 ? CurrentScale(current.RangeLow, current.RangeHigh, current.AdapterMode,
                                fz.Values().SlotTypes, fz.Values().CalibCurrents)
                 : std::nullopt;
    // Cleared so that the first current sample has no expected current until a flow has been read.
    lastFlow_.reset();
    emit CurrentUsedChanged(run_.CurrentUsed);
    if (!AskToConnect(channel)) return false;
    display_ = {};
    // -1 announces that no column has started yet.
    emit ColumnStarted(-1);
    emit Changed();
    return true;
}

bool TVolumeVerification::AskToConnect(int channel) {
    TPulseCounter& usi = Context().PulseCounter();
    QString prompt =
        ConnectionPrompt(channel, Context().Current(), Context().Flowmeter().Values().SlotTypes,
                         Context().CurrentMeter().SelectedChannel());
    // The comma is added only when the current output is unused, before the pulse-output line.
    if (!run_.CurrentUsed) prompt += u',';
    prompt += QStringLiteral("\rподключите импульсный выход ко входу УСИ №") +
              QString::number(usi.SelectedChannel()) + u'.';
    Dialogs().Beep();
    // The run goes on only when the timed dialog returns true and no stop came meanwhile; anything
    // else is logged as interrupted.
    if (Dialogs().Timed(QStringLiteral("Старт поверки"), prompt, Options().DialogDelay) &&
        Continues())
        return true;
    Log().AddLog(QStringLiteral("...прервано..."));
    return false;
}

bool TVolumeVerification::ZeroVolume(int channel) {
    TFlowmeter& fz = Context().Flowmeter();
    const TSecondsCounter zeroing(Clock());
    // Repeats the sequence of stopping the simulation, starting the volume, waiting a second and
    // reading, until the flowmeter reads exactly 0; a failed read counts as not yet zero. The
    // bound is tested after each attempt, so at least one attempt is made, and the last one may
    // end past kZeroingBoundS.
    for (;;) {
        Context().Simulator().StopSimulation();
        fz.StartVolume(channel);
        if (!Continues()) return false;
        Clock().Sleep(1000);
        const bool read = Continues() && fz.ReadVolume(channel);
        // A stop during the read returns false without the zeroing-failure messages.
        if (!Continues()) return false;
        if (read && fz.Values().Volume == 0) return true;
        if (zeroing.Elapsed() >= kZeroingBoundS) break;
    }
    Log().AddLog(QStringLiteral("Объем канала %1 не обнулился за %2 с")
                     .arg(channel + 1)
                     .arg(kZeroingBoundS));
    Dialogs().Tell(
        QStringLiteral("Объем расходомера не обнуляется.\rПроверьте расходомер "
                       "и повторите поверку."));
    return false;
}

bool TVolumeVerification::Accumulate(int k) {
    const int channel = run_.Channel;
    TFlowSimulator& imr = Context().Simulator();
    // The column is cleared first so that no samples of an earlier accumulation with this index
    // remain.
    run_.Columns[size_t(k)] = {};
    display_.Column = k;
    display_.ColumnsShown = k + 1;
    emit Changed();
    Log().AddLog(QStringLiteral("Обнуление импульсов УСИ и объема расходомера канала ") +
                 Channel(channel));
    // The order is: the flowmeter's volume to zero, then the pulse counter, then the simulation
    // start. Both counts therefore begin before the simulator delivers any volume.
    if (!ZeroVolume(channel)) return false;
    if (!Context().PulseCounter().ResetPulses() || !Continues()) return false;
    if (!imr.SimulateVolume(settings_.Objem, settings_.Rashod) || !Continues()) return false;

    TVolumeColumn& column = run_.Columns[size_t(k)];
    // The simulated flow the simulator reports after starting, not settings_.Rashod, is the
    // reference for every error of this column.
    column.Simulated = imr.Values().SimulatedFlow;
    const QString prefix = QStringLiteral("Столбец %1: ").arg(k + 1);
    const TImrSimulationTime time = ImrSimulationTime(settings_.Objem, *column.Simulated);
    if (!time.Ok) {
        // Nothing is accumulated (a simulated flow of 0): the column fails, uncomputed.
        Log().AddLog(prefix + time.Failure);
        for (const QString& line : FinishColumn(column, run_.CurrentUsed, scale_))
            Log().AddLog(prefix + line);
        // True lets the run go on to the next column; the column's errors stay missing, so
        // ColumnPassed fails it and with it the run.
        return true;
    }
    const int duration = int(time.Duration);
    // Example: a duration of 120 s gives an end of 130. With SZ = 10, flows are taken for 10 < c <
    // 118 and currents for 10 < c < 120.
    const int end = duration + kAfterSimulationS;
    column.DurationS = duration;
    const TVolumeWindow window{settings_.CountStepSZ, duration};
    elapsed_.Restart();
    display_.Volume = 0;
    emit ColumnStarted(k);
    // c is read from elapsed_ at the head of each pass, and a pass starts while c ≤ end. A failed
    // pass pauses before the next one instead of ending the run.
    for (int c = 0; Continues() && (c = elapsed_.Elapsed()) <= end;) {
        if (!SamplePass(channel, window)) Pause();
        emit ProgressChanged(std::min(c, end), end);
        emit Changed();
    }
    if (!Continues()) return false;
    // The volume and the pulses once more, now that the simulation has ended: on a slow line
    // the last pass may have read them while the volume still grew. The simulated volume is
    // the simulator's own at the end. A device that no longer answers leaves them unproven,
    // and the run ends before anything more is written.
    bool read = false;
    // Up to three attempts, with a pause after each failure. The loop ends early on success or on
    // a stop.
    for (int attempt = 0; !read && attempt < kFinalReadAttempts && Continues(); ++attempt)
        if (!(read = ReadVolumeAndPulses(channel))) Pause();
    if (!read || !Continues()) return false;
    if (!imr.ReadSimulationTime() || !Continues()) return false;
    // The final simulator time replaces the simulated volume of the last pass.
    AddSimulationTime(column, imr.Values().SimulationTimeMs);
    display_.SimulatedVolume = column.SimulatedVolume;
    // No flow was taken and none was dropped, so no pass fell inside the flow window: the settling
    // outlasted the simulation.
    if (column.Flow.Count() == 0 && column.Dropped == 0) {
        Dialogs().Tell(
            QStringLiteral("Объем накопили раньше, чем истекло время выхода на "
                           "режим.\rУвеличьте объем."));
        return false;
    }
    // Dropped flows do not count toward the samples judged.
    if (const QString few = TooFewSamples(column.Flow.Count()); !few.isEmpty()) {
        // Too few flows taken while the simulator simulated: the column is not judged.
        Log().AddLog(prefix + few + QStringLiteral(" за время имитации"));
        Dialogs().Tell(prefix + QStringLiteral("за время имитации получено слишком мало "
                                               "значений расхода, столбец не оценен.\r"
                                               "Повторите поверку по объему."));
        return false;
    }
    // The errors are finalized only after the last reads, and the simulation is stopped
    // afterwards. The stop check that follows tells a user's stop apart from a completed column.
    for (const QString& line : FinishColumn(column, run_.CurrentUsed, scale_))
        Log().AddLog(prefix + line);
    emit Changed();
    imr.StopSimulation();
    if (!Continues()) {
        Log().AddLog(QStringLiteral("...прервано пользователем..."));
        return false;
    }
    Log().AddLog(QStringLiteral("Накоплен объем ") +
                 DecimalText(column.MeasuredVolume.value_or(0)) + QStringLiteral(" m3"));
    // The time logged is the planned end, not a measured one.
    Log().AddLog(QStringLiteral("за время %1 c").arg(end));
    return true;
}

// The flowmeter's volume and then the pulses counted, each kept when its read succeeded.
bool TVolumeVerification::ReadVolumeAndPulses(int channel) {
    TFlowmeter& fz = Context().Flowmeter();
    // The column is the one display_.Column names, which Accumulate set.
    TVolumeColumn& column = run_.Columns[size_t(display_.Column)];
    if (!fz.ReadVolume(channel)) return false;
    const double volume = fz.Values().Volume;
    display_.Volume = volume;
    // The volume is kept before the pulses are read, so the pulse error below compares against the
    // expected pulses of this very volume. A failed pulse read still leaves the volume sample
    // recorded.
    AddVolumeSample(column, volume, Clock().NowMs());
    TPulseCounter& usi = Context().PulseCounter();
    if (!usi.ReadPulses()) return false;
    display_.Pulses = usi.SelectedCount();
    display_.Counts = usi.Counts();
    // The same rounded-from value is shown, checked for the warning and recorded.
    display_.Warning = PulseWarning(display_.Pulses, volume);
    AddPulseSample(column, display_.Pulses, Clock().NowMs());
    return true;
}

// The volume with the pulses, the current, the flow and then the simulator's elapsed time.
// The current and the flow are taken when their reads succeeded and the elapsed seconds are
// in their windows, and kept only when the simulator's time read after them shows it still
// simulated then; a sample it cannot vouch for is dropped, with a log line when it came too
// late.
bool TVolumeVerification::SamplePass(int channel, const TVolumeWindow& window) {
    TFlowmeter& fz = Context().Flowmeter();
    TFlowSimulator& imr = Context().Simulator();
    TVolumeColumn& column = run_.Columns[size_t(display_.Column)];
    struct TTaken {
        double Value;
        qint64 TimeMs;
    };
    // Current and flow are held back until the simulator's time read after them shows whether it
    // still simulated.
    std::optional<TTaken> current, flow;
    // A failed volume, pulse or current read only marks the pass as failed. A failed flow or
    // simulator-time read returns false at once and discards the held values.
    bool ok = ReadVolumeAndPulses(channel);
    if (!Continues()) return ok;
    if (run_.CurrentUsed) {
        TCurrentMeter& ipt = Context().CurrentMeter();
        const bool read = ipt.ReadCurrents();
        ok = read && ok;
        if (read) {
            display_.Current = ipt.SelectedCurrent();
            // The window is tested on elapsed_ at the moment of this read, not at the head of the
            // pass.
            if (window.TakesCurrent(elapsed_.Elapsed()))
                current = TTaken{*display_.Current, Clock().NowMs()};
        }
        if (!Continues()) return ok;
    }
    if (!fz.ReadFlow(channel)) return false;
    const double flowRead = fz.Values().Flow;
    // The flow is plotted while c < D even outside the flow window, for example during settling.
    if (elapsed_.Elapsed() < window.DurationS) emit FlowRead(Seconds(), flowRead);
    if (window.TakesFlow(elapsed_.Elapsed())) flow = TTaken{flowRead, Clock().NowMs()};
    if (!Continues()) return ok;
    if (!imr.ReadSimulationTime()) return false;
    const quint32 simulatorMs = imr.Values().SimulationTimeMs;
    AddSimulationTime(column, simulatorMs);
    display_.SimulatedVolume = column.SimulatedVolume;
    auto dropped = [&](const QString& what, double value) {
        Log().AddLog(QStringLiteral("Столбец %1: %2 %3 не учтен: ИМР уже закончил имитацию (%4 мс "
                                    "из %5)")
                         .arg(display_.Column + 1)
                         .arg(what, LogNumber(value))
                         .arg(simulatorMs)
                         .arg(qint64(window.DurationS) * 1000));
        // Dropped flows and currents are counted together.
        ++column.Dropped;
    };
    // Currents are checked against the whole D and flows against D − 2 s. With D = 120 and
    // simulatorMs = 119000, a current is kept while a flow is dropped with a log line.
    if (current) {
        if (window.SimulatedCurrentAt(simulatorMs)) {
            AddCurrentSample(column, scale_, lastFlow_, current->Value, current->TimeMs);
            emit CurrentSampled(Seconds(), current->Value,
                                column.ExpectedCurrent.value_or(std::nan("")));
        } else {
            dropped(QStringLiteral("ток"), current->Value);
        }
    }
    // Every flow read becomes the last flow, even one outside the window or dropped. It is set
    // only after this pass's current has used the previous pass's flow.
    lastFlow_ = flowRead;
    if (flow) {
        if (window.SimulatedFlowAt(simulatorMs)) {
            AddFlowSample(column, flow->Value, flow->TimeMs);
            emit FlowSampled(Seconds(), flow->Value, column.Simulated.value_or(0));
        } else {
            dropped(QStringLiteral("расход"), flow->Value);
        }
    }
    return ok;
}

}  // namespace trelon::wizard
