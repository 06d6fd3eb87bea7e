/*
 * Implements what the procedures share: the running flag and its signal, the Continues test, the
 * readiness check of the flowmeter and simulator, the start of a channel's record, and the TRun
 * guard. Continues compares each device's present link and address with the bindings captured when
 * the run began. TRun marks both the procedure and the context busy for its lifetime. On
 * destruction it clears running, runs the afterwards steps and only then releases the busy flags.
 * TSecondsCounter measures time on the device clock.
 */
#include "procedure.h"

#include "context.h"
#include "device_clock.h"
#include "mode_step.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "records.h"

namespace trelon::wizard {

TProcedure::TProcedure(TVerificationContext& context, TVerificationRecords& records,
                       TOperatorDialogs& dialogs, QObject* parent)
    : QObject(parent), context_(context), records_(records), dialogs_(dialogs) {}

// Stop only clears the flag; the run ends when its next Continues test fails.
void TProcedure::Stop() {
    SetRunning(false);
}

void TProcedure::SetRunning(bool running) {
    // The signal is emitted only on a real change, so repeated stops send one signal.
    if (running_ == running) return;
    running_ = running;
    emit RunningChanged(running);
}

bool TProcedure::Continues() const {
    // A device rebound to another link or address makes the arrays differ and ends the run.
    return running_ && Bindings() == bindings_;
}

void TProcedure::Pause(int ms) {
    Clock().Sleep(ms);
}

int TProcedure::ReadyChannel() {
    TFlowmeter& fz = context_.Flowmeter();
    if (!fz.IsConnected()) {
        Log().AddLog(QStringLiteral("Фрейм \"Расходомер\" к работе не готов"));
        return -1;
    }
    if (!context_.Simulator().IsConnected()) {
        Log().AddLog(QStringLiteral("Фрейм \"ИМР\" к работе не готов"));
        return -1;
    }
    // The channel is read only while it is still unknown. A failed read, or a channel outside the
    // archive's range, gives -1.
    if (fz.Values().CurrentChannel < 0) fz.ReadCurrentChannel();
    const int channel = fz.Values().CurrentChannel;
    return channel >= 0 && channel < kRecordChannels ? channel : -1;
}

TMeterIdentity MeterIdentityOf(TVerificationContext& context) {
    const TFlowmeterValues& v = context.Flowmeter().Values();
    return {v.SecondarySerial, v.PrimarySerial, v.ModelSuffix};
}

TRunIdentity TProcedure::StartFlowRecord(int channel) {
    const TRunIdentity identity = records_.RunStarting(MeterIdentityOf(context_));
    // The identity is taken before the old record is dropped, so RunStarting may first open a new
    // session for a different meter.
    records_.Flow[size_t(channel)].reset();
    return identity;
}

TRunIdentity TProcedure::StartVolumeRecord(int channel) {
    const TRunIdentity identity = records_.RunStarting(MeterIdentityOf(context_));
    records_.Volume[size_t(channel)].reset();
    return identity;
}

bool TProcedure::SimulatorStillSimulates() {
    TFlowSimulator& imr = context_.Simulator();
    // A failed status read, a simulator that is not simulating, and a stopped run all log the same
    // message.
    if (imr.ReadImrStatus() && imr.Values().State == imr::kSimulating && Continues()) return true;
    Log().AddLog(QStringLiteral("ИМР не имитирует расход"));
    return false;
}

bool TProcedure::EnterVerificationMode() {
    return EnterMode(context_.Flowmeter(), Log(), true,
                     {.Continues = [this] { return Continues(); }});
}

void TProcedure::RequestPage(TNextPage page) {
    // A run used as a step of another posts no page.
    if (postsNavigation_) emit PageRequested(page);
}

TOperatorLog& TProcedure::Log() const {
    return context_.Log();
}

TDeviceClock& TProcedure::Clock() const {
    return context_.Clock();
}

std::array<TProcedure::TBinding, 4> TProcedure::Bindings() const {
    // The order is flowmeter, simulator, current meter, pulse counter; Continues compares whole
    // arrays, so only the consistency of this order matters.
    const auto of = [](const TDevice& d) { return TBinding{d.Link(), d.Address()}; };
    return {of(context_.Flowmeter()), of(context_.Simulator()), of(context_.CurrentMeter()),
            of(context_.PulseCounter())};
}

TProcedure::TRun::TRun(TProcedure& procedure, std::function<void()> afterwards)
    : procedure_(procedure),
      afterwards_(std::move(afterwards)),
      started_(!procedure.busy_ && !procedure.context_.ProcedureUnderWay()) {
    // When this procedure or any procedure of the context is already busy, the guard does nothing
    // and its destructor does nothing either.
    if (!started_) return;
    scope_.emplace();
    procedure_.busy_ = true;
    procedure_.context_.SetProcedureUnderWay(true);
    // These bindings are the reference every later Continues test compares against.
    procedure_.bindings_ = procedure_.Bindings();
    emit procedure_.BusyChanged(true);
}

TProcedure::TRun::~TRun() {
    if (!started_) return;
    // Running is cleared first. The afterwards steps then run while busy and under-way are still
    // set, so no other run can start during them.
    procedure_.SetRunning(false);
    if (afterwards_) afterwards_();
    procedure_.busy_ = false;
    procedure_.context_.SetProcedureUnderWay(false);
    emit procedure_.BusyChanged(false);
}

TSecondsCounter::TSecondsCounter(const TDeviceClock& clock) : clock_(clock) {
    Restart();
}

void TSecondsCounter::Restart() {
    start_ = clock_.NowMs();
}

qint64 TSecondsCounter::ElapsedMs() const {
    return clock_.NowMs() - start_;
}

int TSecondsCounter::Elapsed() const {
    // Truncates to whole seconds, so 2999 ms counts as 2.
    return int(ElapsedMs() / 1000);
}

}  // namespace trelon::wizard
