/*
 * Keeps one deadline: Heard moves it to a gap after the latest bytes, and Over either ends the
 * wait or, after a late wake, pushes the deadline out once more.
 */
#include "transports/silence_watch.h"

#include <algorithm>

namespace trelon {

TSilenceWatch::TSilenceWatch(TClock::time_point start, std::chrono::milliseconds answerTimeout,
                             std::chrono::milliseconds gap)
    : gap_(std::max(gap, std::chrono::milliseconds(0))),
      deadline_(start + std::max(answerTimeout, std::chrono::milliseconds(0))) {}

void TSilenceWatch::Heard(TClock::time_point now) {
    deadline_ = now + gap_;
    looksAgain_ = 0;
}

bool TSilenceWatch::Over(TClock::time_point now) {
    // A wake within kLateWake (2 ms) of the deadline counts as watched. After three looks again in
    // a row, the wait ends anyway.
    if (now - deadline_ <= kLateWake || looksAgain_ == kMaxLooksAgain) return true;
    ++looksAgain_;
    deadline_ = now + gap_;
    return false;
}

}  // namespace trelon
