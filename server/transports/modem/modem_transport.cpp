#include "transports/modem/modem_transport.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/model/server_factory.h"
#include "core/waiter.h"
#include "log/logging.h"

namespace trelon {

namespace {

using TClock = std::chrono::steady_clock;

const TModemAnswers kDialAnswers{maConnect, maNoCarrier, maError,  maNoDialtone,
                                 maBusy,    maNoAnswer,  maCarrier};
const TModemAnswers kOkAnswer{maOK};

// Runs onAbort on a thread of its own when the abort event is set before End(); ends (and
// joins) that thread however the scope is left.
class TAbortRelay {
  public:
    TAbortRelay(TEvent* abort, std::function<void()> onAbort) {
        if (!abort) return;
        thread_ = std::thread([this, abort, onAbort = std::move(onAbort)] {
            if (WaitForEither(done_, *abort) == 1) onAbort();
        });
    }
    ~TAbortRelay() { End(); }
    void End() {
        done_.Set();
        if (thread_.joinable()) thread_.join();
    }

  private:
    TEvent done_{TEventReset::Manual};
    std::thread thread_;
};

int64_t MsSince(TClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

}  // namespace

TModemTransport::TModemTransport(const TComSettings& settings, int64_t watchPeriod)
    : TRS232Transport(tkModem, settings), watchPeriod_(watchPeriod) {
    watcher_.AddPattern("NO CARRIER");
}

TModemTransport::~TModemTransport() {
    // The thread calls into this class: it ends before the members go.
    Stop();
    StopWatch();
}

void TModemTransport::SetProps(const TVariant& props) {
    std::string error;
    std::optional<TModemProps> p = ParseModemProps(props, &error);
    if (!p) {
        LogError("параметры модема отвергнуты: " + error);
        return;
    }
    TRS232Transport::SetProps(props);
    std::lock_guard lock(TasksLock());
    if (Closing() || OpenedProps()) return;
    modem_ = *p;
}

TModemProps TModemTransport::ModemProps() const {
    std::lock_guard lock(TasksLock());
    return modem_;
}

bool TModemTransport::SameProps(const TVariant& props) const {
    if (!TRS232Transport::SameProps(props)) return false;
    std::optional<std::string> phone = PhoneOf(props);
    return phone && *phone == ModemProps().Phone;
}

void TModemTransport::AnnounceState(int32_t state) {
    ServerFactory().NotifyTransportStateNow(ID(), state);
}

void TModemTransport::SetDtr(bool on) {
    // A pseudo-terminal has no modem lines: the escape sequence still hangs up.
    if (Port().SetDtr(on) != TPortStatus::Failed || dtrRefusalLogged_) return;
    dtrRefusalLogged_ = true;
    LogDebug("Транспорт " + std::to_string(ID()) + ": порт не управляет линией DTR (" +
             Port().Error() + ")");
}

bool TModemTransport::Connect(TEvent* abort) {
    LogDebug("TModemTransport.Connect enter");
    if (!TRS232Transport::Connect(abort)) return false;
    TModemProps props = ModemProps();
    SetAbortHandle(abort);
    connectAbort_ = abort;
    dialSent_ = false;
    // A reply being waited for ends when the connect is aborted. The port stays interrupted
    // (and every later command refused) until no abort can come any more: rearming it
    // earlier could swallow an abort that landed just before.
    TAbortRelay relay(abort, [this] {
        aborted_ = true;
        Port().Interrupt();
    });
    bool ok = false;
    bool aborted = false;
    try {
        SetDtr(true);
        AnnounceState(msConnecting);
        ok = Init(props) && Dial(props);
    } catch (const TSilentAbort&) {
        aborted = true;
    }
    SetAbortHandle(nullptr);
    relay.End();
    connectAbort_ = nullptr;
    if (aborted_.exchange(false)) {
        aborted = true;
        Port().Rearm();
    }
    if (aborted) {
        LogDebug("TModemTransport.Connect on EAbort");
        if (dialSent_) Drop();
        ok = false;
    }
    AnnounceState(msConnectFinished);
    if (ok) StartWatch();
    LogDebug("TModemTransport.Connect leave");
    return ok;
}

void TModemTransport::Disconnect() {
    SetAbortHandle(nullptr);
    StopWatch();
    // A failed connect hung up after each dial already. The call is over for the carrier
    // watch from here: the modem's words during the hang-up are no loss.
    const bool callUp = std::exchange(callUp_, false);
    if (callUp && Port().IsOpen()) {
        // The transport's waits were ended for good when it was let go: the hang-up needs
        // them again.
        Port().Rearm();
        try {
            Drop();
        } catch (const TSilentAbort&) {
        }
    }
    if (Port().IsOpen()) SetDtr(false);
    TRS232Transport::Disconnect();
}

bool TModemTransport::Init(const TModemProps& props) {
    LogDebug("TModemTransport.Init Enter");
    AnnounceState(msInitialising);
    int32_t answer = maNone;
    if (!props.InitString.empty() && !SendCmd(props.InitString + "\r", 2000, kOkAnswer, &answer)) {
        LogError("Ошибка инициализаци модема ");
        AnnounceState(ModemAnswerState(answer));
        return false;
    }
    if (!SendCmd("AT E0 V1\r", 4000, kOkAnswer, &answer)) {
        LogError("Ошибка инициализаци модема ");
        return false;
    }
    SendCmd(props.Line.HardwareFlow ? "AT&K3\r" : "AT&K0\r", 1000, kOkAnswer, &answer);
    SendCmd("&D2\r", 1000, kOkAnswer, &answer);
    LogDebug("TModemTransport.Init Leave");
    return true;
}

bool TModemTransport::Dial(const TModemProps& props) {
    LogDebug("TModemTransport.Dial Enter");
    bool ok = false;
    for (int32_t attempt = 1; attempt <= props.DialAttempts; ++attempt) {
        std::string command = (props.PulseDial ? "ATDP" : "ATDT") + props.Phone + "\r";
        ThrowIfAborted();
        LogDebug("TModemTransport.Dialing " + props.Phone);
        AnnounceState(msDialling);
        dialSent_ = true;
        int32_t answer = maNone;
        if (SendCmd(command, props.DialTimeout, kDialAnswers, &answer) &&
            (answer == maConnect || answer == maCarrier)) {
            ok = true;
            break;
        }
        AnnounceState(ModemAnswerState(answer));
        LogError("Ошибка при наборе номера: " + ModemAnswerText(answer));
        Drop();
        // An abort during the pause ends the whole connection attempt.
        if (attempt < props.DialAttempts) {
            ThrowIfAborted();
            WaitAbortable(nullptr, props.RedialPause, true);
        }
    }
    LogDebug("TModemTransport.Dial Leave");
    return ok;
}

void TModemTransport::KeepGuardSilence() {
    int64_t quiet = MsSince(lastSent_);
    if (quiet < kEscapeGuard) TWaiter().Wait(kEscapeGuard - quiet);
}

void TModemTransport::Drop() {
    LogDebug("TModemTransport.Drop Enter");
    // A modem told "&D2" hangs up when DTR drops; the escape below covers one that is not.
    SetDtr(false);
    TWaiter().Wait(kDtrDropTime);
    SetDtr(true);
    int32_t answer = maNone;
    LogDebug("TModemTransport.Drop +++ in");
    // "+++" is taken as the escape only with the guard time of silence before and after it;
    // without it the modem would pass it, and "ATH0" with it, on to the device.
    KeepGuardSilence();
    SendCmd("+++", 2000, kOkAnswer, &answer);
    LogDebug("TModemTransport.Drop +++ out");
    LogDebug("TModemTransport.Drop ath0 in");
    KeepGuardSilence();
    SendCmd("ATH0\r", 2000, kOkAnswer, &answer);
    LogDebug("TModemTransport.Drop ath0 out");
    TWaiter().Wait(50);
    dialSent_ = false;
    LogDebug("TModemTransport.Drop Leave");
}

void TModemTransport::ThrowIfAborted() const {
    // The event itself too: the relay may not have seen it yet.
    if (aborted_ || (connectAbort_ && connectAbort_->IsSet())) throw TSilentAbort();
}

bool TModemTransport::SendCmd(const std::string& command, int32_t timeout,
                              const TModemAnswers& answers, int32_t* answer) {
    LogDebug("TModemTransport.SendCmd Enter");
    *answer = maNone;
    if (command.empty() || command.size() > size_t(kTaskDataCapacity)) return false;
    ThrowIfAborted();
    TComTransportTask task;
    task.DataLen = int32_t(command.size());
    std::copy(command.begin(), command.end(), task.Data.begin());
    bool result = false;
    if (!SendRequest(task)) {
        LogDebug("TModemTransport.SendCmd " + command + " send ERR");
    } else {
        LogDebug("TModemTransport.SendCmd " + command + " send ok");
        // A word the modem paused inside of is found across the reads.
        TModemReply reply;
        auto start = TClock::now();
        while (!result) {
            int64_t left = std::max<int64_t>(timeout - MsSince(start), 0);
            if (!ReceiveAnswer(task, int32_t(left), kCommandReplyGap)) {
                LogDebug("TModemTransport.SendCmd receive ERR");
                break;
            }
            LogDebug("TModemTransport.SendCmd receive " +
                     std::string(RxData.begin(), RxData.begin() + RxLen));
            reply.Add(std::span<const uint8_t>(RxData.data(), size_t(RxLen)));
            for (int32_t word = reply.Take(); word != maNone && !result; word = reply.Take()) {
                *answer = word;
                result = answers.contains(word);
            }
            if (MsSince(start) > timeout) break;
        }
    }
    ThrowIfAborted();
    LogDebug("TModemTransport.SendCmd Leave");
    return result;
}

bool TModemTransport::ExchangeTask(TBaseTransportTask& task) {
    std::lock_guard lock(lineMutex_);
    return TRS232Transport::ExchangeTask(task);
}

bool TModemTransport::SendRequest(TBaseTransportTask& task) {
    LogDebug("TModemTransport.Send enter");
    // The request purges what is waiting: a "NO CARRIER" that came since the watch last
    // looked would go unseen, and the request would go to a modem with no call.
    if (callUp_ && CarrierWordsWaiting()) {
        CarrierLost();
        return false;
    }
    bool ok = TRS232Transport::SendRequest(task);
    lastSent_ = TClock::now();
    LogDebug("TModemTransport.Send leave");
    return ok;
}

bool TModemTransport::ReceiveAnswer(TBaseTransportTask& task, int32_t answerTimeout, int64_t gap) {
    LogDebug("TModemTransport.Recieve enter");
    bool ok = TRS232Transport::ReceiveAnswer(task, answerTimeout, gap);
    // The modem's report in the middle of an answer: the call is gone, and so is the answer.
    if (callUp_ && CarrierWordsIn(std::span<const uint8_t>(RxData.data(), size_t(RxLen)))) {
        CarrierLost();
        RxLen = 0;
        ok = false;
    }
    LogDebug("TModemTransport.Recieve leave");
    return ok;
}

bool TModemTransport::CarrierWordsIn(std::span<const uint8_t> bytes) {
    if (useCarrierLine_) return false;  // the line tells; the words may be the device's data
    bool seen = false;
    for (uint8_t b : bytes)
        if (watcher_.Feed(b) == 0) seen = true;
    return seen;
}

bool TModemTransport::CarrierWordsWaiting() {
    std::array<uint8_t, 64> buffer{};
    bool seen = false;
    for (;;) {
        size_t got = 0;
        if (Port().Read(buffer, &got) != TPortStatus::Ok || got == 0) return seen;
        if (CarrierWordsIn(std::span<const uint8_t>(buffer.data(), got))) seen = true;
    }
}

void TModemTransport::CarrierLost() {
    LogDebug("TModemTransport: NO CARRIER");
    ServerFactory().NotifyTransportState(ID(), msCarrierLost);
}

void TModemTransport::StartWatch() {
    bool on = false;
    // The carrier line counts only where it showed the carrier now the call stands.
    useCarrierLine_ = Port().Carrier(&on) == TPortStatus::Ok && on;
    carrier_ = on;
    callUp_ = true;
    watchStop_.Reset();
    watch_ = std::thread([this] { WatchLoop(); });
}

void TModemTransport::StopWatch() {
    watchStop_.Set();
    if (watch_.joinable()) watch_.join();
}

void TModemTransport::WatchLoop() {
    while (!watchStop_.Wait(watchPeriod_)) {
        std::lock_guard lock(lineMutex_);
        if (!Port().IsOpen()) continue;
        if (useCarrierLine_) {
            bool on = carrier_;
            if (Port().Carrier(&on) != TPortStatus::Ok) continue;
            if (carrier_ && !on) CarrierLost();
            carrier_ = on;
            continue;
        }
        // Bytes between exchanges are the modem's reports (an answer's late bytes would be
        // purged by the next request anyway).
        if (CarrierWordsWaiting()) CarrierLost();
    }
}

}  // namespace trelon
