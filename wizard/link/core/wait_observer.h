// Who wants to know where the program's time goes (the bench of the operator's time): every
// wait for a device's answer and every sleep of the device clock is reported with its wall
// time. Without an observer set a wait costs one pointer test.
#pragma once

#include <QtGlobal>

namespace trelon::wizard {

enum class TWaitKind { Answer, Sleep };

class TWaitObserver {
  public:
    virtual ~TWaitObserver() = default;
    // A wait of the kind ended; started and ended in ns of std::chrono::steady_clock;
    // requestedMs the device time a sleep asked for (0 for an answer); depth 0 for a wait
    // not nested inside another.
    virtual void Waited(TWaitKind kind, qint64 startedNs, qint64 endedNs, int requestedMs,
                        int depth) = 0;

    // The observer of the program, nullptr for none (the default).
    static TWaitObserver* Current();
    static void Set(TWaitObserver* observer);
};

// Times one wait for the observer, if there is one, while it lives.
class TObservedWait {
  public:
    explicit TObservedWait(TWaitKind kind, int requestedMs = 0);
    ~TObservedWait();
    TObservedWait(const TObservedWait&) = delete;
    TObservedWait& operator=(const TObservedWait&) = delete;

  private:
    TWaitObserver* observer_;
    TWaitKind kind_;
    int requestedMs_;
    int depth_ = 0;
    qint64 startedNs_ = 0;
};

}  // namespace trelon::wizard
