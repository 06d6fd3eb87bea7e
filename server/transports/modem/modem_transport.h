// A serial transport that reaches its device through a dial-up modem: on connecting it
// raises DTR, initialises the modem with AT commands and dials with a limited number of
// attempts, announcing each step as a link state; connected, it carries exchanges as an
// RS-232 line does; disconnecting, it hangs up (DTR drop, then "+++" with the modem's guard
// time of silence on either side, then "ATH0").
//
// While the call stands the line is watched for the carrier's loss, between exchanges too:
// by the carrier-detect line where the port has one that showed the carrier when the call
// was made, otherwise by the modem's "NO CARRIER" in the received bytes. Each loss is
// announced once as state 8.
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
    explicit TModemTransport(const TComSettings& settings);
    ~TModemTransport() override;

    // Takes the modem props (kind 2); props that are not valid are refused with a log
    // record and change nothing. Once the port is open only the answer timeout and the
    // minimum gap unit are taken.
    void SetProps(const TVariant& props) override;
    // Opens the port, initialises the modem and dials; false when any of it fails or abort
    // is set during a pause between dial attempts. Connecting with no dial attempts fails.
    bool Connect(TEvent* abort) override;
    // Hangs up when a call stands, drops DTR and closes the port.
    void Disconnect() override;
    // Kind, port, speed, flow control and phone number equal.
    bool SameProps(const TVariant& props) const override;

    TModemProps ModemProps() const;

    // Sends a command (carrying its own carriage return) and waits up to timeout ms for a
    // reply holding one of answers; replies holding another word (an echo, a stray line)
    // are skipped. *answer is the word of the last reply, maNone when none came.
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
    int32_t AnswerOf(std::span<const uint8_t> reply);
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
    void CarrierLost();

    TModemProps modem_;  // under TasksLock()

    std::mutex lineMutex_;
    TByteWatcher watcher_;         // under lineMutex_
    bool useCarrierLine_ = false;  // set before the watch starts
    bool carrier_ = false;         // the carrier line's last reading, under lineMutex_
    bool callUp_ = false;          // a call stands (Connect succeeded), until Disconnect

    std::thread watch_;
    TEvent watchStop_{TEventReset::Manual};

    // The connect's abort was seen: the port's waits were ended and must be let run again.
    std::atomic<bool> interrupted_{false};
    std::chrono::steady_clock::time_point lastSent_{};
    bool dtrRefusalLogged_ = false;
};

}  // namespace trelon
