// When a frame coming in on a serial port is over, free of I/O. An answer ends at the first
// silence as long as the gap; before its first byte, at the answer time-out. A silence counts
// only when the receiving thread watched it to its end: a thread woken well past its deadline
// was held up, and on a busy machine the sender of the bytes (a program behind a
// pseudo-terminal, a USB adapter's driver) may have been held up with it, its next bytes
// still on their way. Then the watch looks once more for the length of a gap.
#pragma once

#include <chrono>
#include <cstdint>

namespace trelon {

class TSilenceWatch {
  public:
    using TClock = std::chrono::steady_clock;
    // A wake-up later than this after its deadline was held up.
    static constexpr std::chrono::milliseconds kLateWake{2};
    // Looks again at most this many times in a row, so a machine that keeps holding the
    // thread up still ends its frames.
    static constexpr int kMaxLooksAgain = 3;

    // The wait for the first byte, from `start`.
    TSilenceWatch(TClock::time_point start, std::chrono::milliseconds answerTimeout,
                  std::chrono::milliseconds gap);

    // Bytes came at `now`: the gap is counted from here.
    void Heard(TClock::time_point now);
    // The deadline passed and nothing came by `now`: true when the wait is over (no answer,
    // or the end of the frame); false when it goes on until the new Deadline().
    bool Over(TClock::time_point now);
    TClock::time_point Deadline() const { return deadline_; }

  private:
    std::chrono::milliseconds gap_;
    TClock::time_point deadline_;
    int looksAgain_ = 0;
};

}  // namespace trelon
