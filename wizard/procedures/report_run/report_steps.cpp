/*
 * Runs the report page's actions: entering the page, making a report, and moving to the next
 * channel or flowmeter. Each public action holds a TBusy guard, and an action started while
 * another runs returns at once. Enter chooses the next move, records it in heldBack_, makes the
 * report and performs the move only when the report is saved. MakeReport can later redo the report
 * and perform the held move. Each completed move clears the done flags and held move and emits
 * PageRequested.
 */
#include "report_steps.h"

#include "context.h"
#include "mode_step.h"
#include "operator_dialogs.h"
#include "procedures.h"
#include "wait_tracker.h"

namespace trelon::wizard {

// One step at a time: a button pressed while a step waits for a device does nothing. The
// wait scope keeps page switches asked for meanwhile until the step has ended.
class TReportSteps::TBusy {
  public:
    // started_ is false when a step is already running. The guard then leaves busy_ and the signal
    // alone, so only the guard that set busy_ resets it.
    explicit TBusy(TReportSteps& steps) : steps_(steps), started_(!steps.busy_) {
        if (!started_) return;
        steps_.busy_ = true;
        emit steps_.BusyChanged(true);
    }
    ~TBusy() {
        if (!started_) return;
        steps_.busy_ = false;
        emit steps_.BusyChanged(false);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
    bool Started() const { return started_; }

  private:
    TReportSteps& steps_;
    bool started_;
    TWaitScope scope_;
};

TReportSteps::TReportSteps(TVerificationContext& context, TProcedures& procedures,
                           TOperatorDialogs& dialogs, TMakeReport makeReport, QObject* parent)
    : QObject(parent),
      context_(context),
      procedures_(procedures),
      dialogs_(dialogs),
      makeReport_(std::move(makeReport)) {}

void TReportSteps::Enter(int dialogDelay) {
    dialogDelay_ = dialogDelay;
    TBusy busy(*this);
    if (!busy.Started()) return;
    const TFlowmeterValues& v = context_.Flowmeter().Values();
    const int channel = v.CurrentChannel;
    // For example, channel index 1 of 2 is the last, and the held move becomes the next flowmeter.
    const bool last = channel + 1 >= v.ChannelCount;
    const QString text =
        last ? QStringLiteral("Работа закончена. Сейчас будет сформирован отчет")
             : QStringLiteral("Формирование отчета о поверке %1-ого канала...").arg(channel + 1);
    // Declining the timed dialog returns before heldBack_ is set or a report is made.
    if (!dialogs_.Timed(QStringLiteral("Отчет"), text, dialogDelay_)) return;
    // Set before the report, so a report that is not saved leaves the move for MakeReport.
    heldBack_ = last ? THeldBack::NextFlowmeter : THeldBack::NextChannel;
    if (Report()) Continue(heldBack_);
}

// After a saved report, performs any move held back from Enter; with none held, the report is only
// remade.
bool TReportSteps::MakeReport() {
    TBusy busy(*this);
    if (!busy.Started() || !Report()) return false;
    if (heldBack_ != THeldBack::None) Continue(heldBack_);
    return true;
}

bool TReportSteps::NextChannel() {
    TBusy busy(*this);
    return busy.Started() && SwitchChannel();
}

bool TReportSteps::NextFlowmeter() {
    TBusy busy(*this);
    return busy.Started() && ChangeFlowmeter();
}

bool TReportSteps::Report() {
    // Without a report maker, the result counts as not saved and carries a message; any message is
    // shown whether or not the report was saved.
    lastResult_ = makeReport_ ? makeReport_()
                              : TReportResult{false, {}, QStringLiteral("Отчет не сформирован")};
    emit ReportMade(lastResult_);
    if (!lastResult_.Message.isEmpty()) dialogs_.Tell(lastResult_.Message);
    return lastResult_.Saved;
}

bool TReportSteps::Continue(THeldBack move) {
    if (move == THeldBack::NextFlowmeter) return ChangeFlowmeter();
    // A channel move first asks for timed confirmation; declining keeps heldBack_ so MakeReport
    // can try again.
    if (!dialogs_.Timed(QStringLiteral("Смена канала"),
                        QStringLiteral("Переход к поверке следующего канала.\rНажмите ОК"),
                        dialogDelay_))
        return false;
    return SwitchChannel();
}

bool TReportSteps::SwitchChannel() {
    TFlowmeter& fz = context_.Flowmeter();
    const int channel = fz.Values().CurrentChannel, count = fz.Values().ChannelCount;
    // Refuses on the last channel; with 3 channels, index 2 is told as "3 of 3".
    if (channel >= count - 1) {
        dialogs_.Tell(
            QStringLiteral("Текущий канал %1 из %2 возможных.").arg(channel + 1).arg(count));
        return false;
    }
    // Changes the channel, then reads it back. Each device call is retried while the operator
    // agrees, and a refusal ends the step.
    if (!Retried([&] { return fz.SetChannel(channel + 1); },
                 QStringLiteral("Не удалось сменить канал. Попробовать еще раз?")) ||
        !Retried([&] { return fz.ReadCurrentChannel(); },
                 QStringLiteral("Не удалось считать информацию о канале. Попробовать еще раз?")))
        return false;
    ClearDone();
    heldBack_ = THeldBack::None;
    emit PageRequested(TReportNextPage::FlowRate);
    return true;
}

bool TReportSteps::ChangeFlowmeter() {
    TFlowmeter& fz = context_.Flowmeter();
    TModeStepHooks hooks;
    // Shows a hint while the device is switched over; it is cleared once EnterMode succeeds.
    hooks.Waiting = [this] {
        emit HintChanged(QStringLiteral("Перевод прибора в \"рабочий\" режим..."));
    };
    if (!EnterMode(fz, context_.Log(), false, hooks)) return false;
    emit HintChanged({});
    dialogs_.Tell(QStringLiteral("Теперь подключите другой прибор и нажмите \"ОК\""));
    ClearDone();
    // Nothing measured on the flowmeter before may reach the next one's reports.
    procedures_.Records().NewSession();
    // The list and its flags together: the next flowmeter starts without a current output
    // until the operator chooses one for it.
    context_.SelectCurrentSource(kNoCurrent);
    // The next flowmeter starts with no request number and factory number 0.
    fz.SetRequestNumber({});
    fz.SetFactoryNumber(0);
    heldBack_ = THeldBack::None;
    emit PageRequested(TReportNextPage::LinkSetup);
    return true;
}

void TReportSteps::ClearDone() {
    procedures_.Flow().SetDone(false);
    procedures_.Volume().SetDone(false);
    emit DoneCleared();
}

// Runs the operation until it succeeds or the operator declines, so the operation may run any
// number of times.
bool TReportSteps::Retried(const std::function<bool()>& operation, const QString& question) {
    while (!operation())
        if (!dialogs_.Ask(question)) return false;
    return true;
}

}  // namespace trelon::wizard
