// A Hayes-style modem on a serial port (a virtual line's end): its own thread reads what the
// computer sends, runs it through THayesEngine and writes the modem's answers. Knobs and
// readings may be used from any thread.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "hayes_engine.h"
#include "unique_fd.h"

namespace trelon::modem {

class THayesModem {
  public:
    // Throws std::system_error when the port cannot be opened.
    THayesModem(const std::filesystem::path& port, int baud);
    ~THayesModem();
    THayesModem(const THayesModem&) = delete;
    THayesModem& operator=(const THayesModem&) = delete;

    // Runs f on the engine under the modem's lock (knobs, readings).
    template <class F>
    auto With(F f) {
        std::lock_guard lock(mutex_);
        return f(engine_);
    }
    // The remote end hangs up.
    void DropCarrier();
    // Waits until the engine satisfies the condition; false when timeout passed first.
    bool WaitUntil(const std::function<bool(const THayesEngine&)>& condition,
                   std::chrono::milliseconds timeout);

  private:
    void Loop();
    void Send(const TBytes& bytes);

    TFd port_;
    TFd wake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    THayesEngine engine_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace trelon::modem
