// Serves a BitBus instrument on a serial port (a virtual line's end or a pseudo-terminal)
// on its own thread: cuts what it hears into requests by their length bytes (an unfinished
// one is dropped when the line falls quiet), and sends the answers when they are due. A new
// request cancels answers still waiting. Stops promptly when destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bb_instrument.h"
#include "bb_station.h"
#include "unique_fd.h"

namespace trelon::bbsim {

// What the line heard and what it answered (called on the line's thread).
using TExchangeHook = std::function<void(const TBytes& request, const std::vector<TOutput>&)>;

class TBBLine {
  public:
    // Throws when the port cannot be opened at the speed.
    TBBLine(const std::filesystem::path& port, TLineKind line, int baud,
            TBBInstrument instrument = TBBInstrument(), TExchangeHook hook = {});
    ~TBBLine();
    TBBLine(const TBBLine&) = delete;
    TBBLine& operator=(const TBBLine&) = delete;

    // Runs `change` on the instrument under the line's lock, from any thread: knobs,
    // parameters, memory.
    template <class F>
    decltype(auto) Edit(F&& change) {
        std::lock_guard lock(lock_);
        return std::forward<F>(change)(instrument_);
    }
    TLineKind Line() const { return line_; }
    // Requests heard so far (for any address).
    std::size_t Requests() const { return requests_; }

  private:
    using TClock = std::chrono::steady_clock;
    struct TDue {
        TClock::time_point At;
        TBytes Bytes;
    };

    void Loop();
    // Milliseconds until the next thing to do: an answer due, or the quiet that ends an
    // unfinished request; -1: nothing.
    int NextTimeout() const;
    void Heard(std::span<const std::uint8_t> bytes, TClock::time_point now);
    void SendDue(TClock::time_point now);

    TLineKind line_;
    std::chrono::milliseconds quiet_;
    std::mutex lock_;
    TBBInstrument instrument_;
    TExchangeHook hook_;
    TFd port_;
    TFd wake_;
    std::atomic<std::size_t> requests_{0};
    TRequestCutter cutter_;         // the line's thread only
    TClock::time_point lastHeard_;  // the line's thread only
    std::vector<TDue> due_;         // the line's thread only, in time order
    std::thread thread_;            // last: starts when everything else is ready
};

}  // namespace trelon::bbsim
