// Settings for tests of the server on a virtual line that are not about timing: wide enough
// that a loaded machine, which at times stalls a thread for some tens of milliseconds, does
// not turn a good exchange into a failed one.
#pragma once

namespace trelon::test {

// For the server's settings file: a frame ends after 20 gap units of silence, not 5 (at
// 19200 baud 60 ms instead of 15).
inline constexpr char kWideGapSettings[] = "[Com]\nByteTimeoutMultiplier=20\n";
// For a client's "InterByte" (the least gap unit, ms): with the settings above a frame ends
// after no less than 60 ms of silence at any speed, also where the unit is 1 ms.
inline constexpr int kTolerantInterByteMs = 3;
// For a client whose device must answer: attempts per request, and the answer time-out.
inline constexpr int kTolerantRetries = 3;
inline constexpr int kTolerantAnswerDelayMs = 1000;

}  // namespace trelon::test
