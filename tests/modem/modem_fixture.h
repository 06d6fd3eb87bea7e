// A modem transport on end A of a virtual line with the Hayes modem substitute on end B,
// connected the way the generic transport object connects it: through the factory's queue,
// with a listener that records every link state announced.
#pragma once

#include <memory>
#include <vector>

#include "hayes_modem.h"
#include "line_fixture.h"
#include "transports/com_settings.h"

namespace trelon::test {

// The end of a connect is taken in either shape the factory may tell it: state 1 or 0
// followed by ConnectFinished(), or one ConnectEnded() call with the identifier (so the
// methods are declared without override: only one of the two exists in the interface).
class TStateRecorder : public ITransportStateListener {
  public:
    int32_t ListenedTransportID() const;
    void SetListenedTransportID(int32_t id);
    void TransportStateChanged(int32_t id, int32_t state);
    void ConnectFinished();
    void ConnectEnded(int32_t id);

    std::vector<int32_t> States();
    int CountOf(int32_t state);
    void Clear();
    // Waits until the connect has ended; false when it did not within the time.
    bool WaitFinished(std::chrono::milliseconds timeout = std::chrono::seconds(40));
    bool WaitState(int32_t state);

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int32_t id_ = kNoID;
    std::vector<int32_t> states_;
    bool finished_ = false;
};

struct TDialSettings {
    std::string Init;
    bool Pulse = false;
    int32_t Attempts = 1;
    int32_t PauseSeconds = 0;
    int32_t DialTimeoutSeconds = 5;
};

class ModemTest : public LineTest {
  protected:
    ModemTest();
    ~ModemTest() override;

    TVariant ModemProps(const TDialSettings& dial, const std::string& phone = "123") const;
    // A fresh modem on end B (its echo on, no script).
    void NewModem();
    // Connects through the factory's queue and waits for the end; the transport's
    // identifier, -1 when the connect failed.
    int32_t Connect(const TDialSettings& dial);
    std::vector<std::string> Commands();
    // Waits (20 s at most) until the modem's last command is the one given.
    bool WaitLastCommand(const std::string& command);
    // Releases the transport and waits until it has hung up and closed the port.
    void Release(int32_t id);

    // Wide gaps: a loaded machine that stalls a thread cannot split the device's answers.
    TComSettings comSettings_;
    std::unique_ptr<modem::THayesModem> modem_;
    TStateRecorder states_;
};

}  // namespace trelon::test
