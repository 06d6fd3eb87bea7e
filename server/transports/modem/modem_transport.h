// A serial transport that reaches its device through a dial-up modem: on connecting it
// raises DTR, initialises the modem with AT commands and dials with a limited number of
// attempts, announcing each step as a link state; connected, it carries exchanges as an
// RS-232 line does; disconnecting, it hangs up (DTR drop, then "+++" with the modem's guard
// time of silence on either side, then "ATH0").
//
// While the call stands the line is watched for the carrier's loss, between exchanges too:
// by the carrier-detect line where the port has one that showed the carrier when the call
// was made, otherwise by the modem's "NO CARRIER" in the received bytes (also those waiting
// when a request is about to go). Each loss is announced once as state 8.
//
// Locks: lineMutex_ (a leaf) is held by an exchange and by each look of the watch, so the
// two never read the port at the same time; the exchange takes the port's and TasksLock()
// inside it.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "core/byte_watcher.h"
#include "transports/modem/modem_answer.h"
#include "transports/modem/modem_props.h"
#include "transports/rs232_transport.h"

namespace trelon {

// Silence kept on either side of "+++", ms: the modem's guard time is a second, and the
// bytes sent last may reach it later than they left the port.
inline constexpr int64_t kEscapeGuard = 1500;
// How long DTR stays down when hanging up, ms.
inline constexpr int64_t kDtrDropTime = 250;
// Silence that ends a modem's reply to a command, ms.
inline constexpr int64_t kCommandReplyGap = 55;
// How often the idle line is looked at while the call stands, ms.
inline constexpr int64_t kWatchPeriod = 50;

class TModemTransport : public TRS232Transport {
  public:
    // watchPeriod: how often the idle line is looked at while the call stands, ms.
    explicit TModemTransport(const TComSettings& settings, int64_t watchPeriod = kWatchPeriod);
    ~TModemTransport() override;

    // Takes the modem props (kind 2); props that are not valid are refused with a log
    // record and change nothing. Once the port is open only the answer timeout and the
    // minimum gap unit are taken.
    void SetProps(const TVariant& props) override;
    // Opens the port, initialises the modem and dials; false when any of it fails or abort
    // is set (which ends the reply being waited for or the pause between dial attempts at
    // once, and holds for the rest of the connect; a dial made is hung up). Connecting with
    // no dial attempts fails.
    bool Connect(TEvent* abort) override;
    // Hangs up when a call stands, drops DTR and closes the port.
    void Disconnect() override;
    // Kind, port, speed, flow control and phone number equal.
    bool SameProps(const TVariant& props) const override;

    TModemProps ModemProps() const;

    // Sends a command (carrying its own carriage return) and waits up to timeout ms for one
    // of answers in the reply, read across the modem's pauses; other words (an echo's, a
    // stray line's) are skipped. *answer is the last word that came, maNone when none did.
    // A command longer than a task holds is not sent. During a connect an abort throws
    // TSilentAbort, before the command and when the wait ends.
    bool SendCmd(const std::string& command, int32_t timeout, const TModemAnswers& answers,
                 int32_t* answer);

  protected:
    bool ExchangeTask(TBaseTransportTask& task) override;
    bool SendRequest(TBaseTransportTask& task) override;
    bool ReceiveAnswer(TBaseTransportTask& task, int32_t answerTimeout, int64_t gap) override;

  private:
    bool Init(const TModemProps& props);
    bool Dial(const TModemProps& props);
    void Drop();
    // Throws TSilentAbort once the connect in progress is aborted.
    void ThrowIfAborted() const;
    void AnnounceState(int32_t state);
    void SetDtr(bool on);
    // Waits until nothing has been sent for the escape guard time.
    void KeepGuardSilence();

    void StartWatch();
    void StopWatch();
    void WatchLoop();
    // Feeds received bytes to the "NO CARRIER" watch; true when the words came (under
    // lineMutex_).
    bool CarrierWordsIn(std::span<const uint8_t> bytes);
    // Reads the bytes waiting on the line into the watch; true when the words came (under
    // lineMutex_).
    bool CarrierWordsWaiting();
    void CarrierLost();

    TModemProps modem_;  // under TasksLock()

    std::mutex lineMutex_;
    TByteWatcher watcher_;         // under lineMutex_
    bool useCarrierLine_ = false;  // set before the watch starts
    bool carrier_ = false;         // the carrier line's last reading, under lineMutex_
    bool callUp_ = false;          // a call stands (Connect succeeded), until Disconnect

    const int64_t watchPeriod_;
    std::thread watch_;
    TEvent watchStop_{TEventReset::Manual};

    // The connect's abort was seen and the port's waits were ended: every later command of
    // the connect is refused, and the waits are let run again once the connect is over.
    std::atomic<bool> aborted_{false};
    TEvent* connectAbort_ = nullptr;  // the connect's abort event, while it runs
    bool dialSent_ = false;           // a dial went out and was not hung up yet
    std::chrono::steady_clock::time_point lastSent_{};
    bool dtrRefusalLogged_ = false;
};

}  // namespace trelon
