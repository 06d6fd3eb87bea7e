// The flow simulator's status, the way back to state 0 from its activities, and its
// control bit.
#include "imr_simulator.h"

#include <algorithm>

#include "answer_values.h"
#include "device_clock.h"
#include "imr_state_text.h"
#include "operator_log.h"

namespace trelon::wizard {

using namespace imr;

namespace {

// How long StopImrActivity reads the status for state 0 after its command, and how often.
constexpr int kIdleWaitMs = 3000;
constexpr int kStatusPollMs = 100;
constexpr int kBitWriteAttempts = 10;
constexpr int kLogDigits = 15;  // significant digits of a number in a log line
// Wall time between tries of a stop that did not reach the simulator.
constexpr int kStopRetryMs = 1000;

}  // namespace

QString LogNumber(double value) {
    return QString::number(value, 'g', kLogDigits);
}

TFlowSimulator::TFlowSimulator(TOperatorLog& log, TDeviceClock& clock, QObject* parent)
    : TDevice(log, parent), clock_(clock) {
    stopRetry_.setInterval(kStopRetryMs);
    connect(&stopRetry_, &QTimer::timeout, this, &TFlowSimulator::RetryStop);
    // No answer comes over a closed link.
    connect(this, &TDevice::ConnectedChanged, this, [this] { stopSent_ = false; });
}

bool TFlowSimulator::ReadImrStatus() {
    if (!IsConnected()) return false;
    values_.State = values_.Error = values_.Command = kStateUnread;
    auto store = [this](const TAnswer& a) {
        const std::vector<double> status = AnswerNumbers(a);
        if (!a.Ok()) values_.State = kStateFailed;
        if (status.size() < 3) return;
        values_.State = int(status[0]);
        values_.Error = int(status[1]);
        values_.Command = int(status[2]);
    };
    if (!Call(kReadStatus, {.OnAnswer = store}).Ok()) {
        values_.State = kStateFailed;  // also when no answer came
        const QString failed = QStringLiteral("Не удалось считать состояние ИМР");
        Log().AddLog(failed);
        emit StatusText(failed);
        return false;
    }
    const QString text = ImrStateText(values_.State, values_.Error, values_.Command);
    emit StatusText(text);
    Log().AddLog(text);
    return true;
}

bool TFlowSimulator::StopImrActivity() {
    if (!ReadImrStatus()) return false;
    if (values_.State == kIdle) return true;
    const auto* stop =
        std::find_if(std::begin(kStopCommands), std::end(kStopCommands),
                     [this](const TStopCommand& c) { return c.State == values_.State; });
    if (stop == std::end(kStopCommands)) return false;
    const QString sent = stop->Name.toString();
    if (!Write(kStopActivityCommand, stop->Command, {.SentLog = sent}).Ok()) return false;
    return WaitForIdle();
}

bool TFlowSimulator::WaitForIdle() {
    // The simulator may never get there (a failed read counts as not there): the wait
    // ends after a few seconds of the device clock.
    const qint64 start = clock_.NowMs();
    for (;;) {
        ReadImrStatus();
        if (values_.State == kIdle) return true;
        if (clock_.NowMs() - start >= kIdleWaitMs) return false;
        clock_.Sleep(kStatusPollMs);
    }
}

bool TFlowSimulator::WriteImrBit(bool value) {
    auto store = [this](const TAnswer& a) {
        if (std::optional<double> bit = FirstNumber(a)) values_.ControlBit = *bit != 0;
    };
    if (!Call(kReadControlBit, {.OnAnswer = store}).Ok()) {
        Log().AddLog(QStringLiteral("Никак не считать состояние бита"));
        return false;
    }
    if (values_.ControlBit == value) return true;
    for (int attempt = 0; attempt < kBitWriteAttempts; ++attempt)
        if (Write(kWriteControlBit, value).Ok()) {
            values_.ControlBit = value;
            return true;
        }
    Log().AddLog(QStringLiteral("Не прошла запись битовой команды:"));
    return false;
}

}  // namespace trelon::wizard
