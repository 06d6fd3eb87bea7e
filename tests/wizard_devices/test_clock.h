// A device clock that moves only when something sleeps on it or, when the test gives an
// exchange time, when the in-process link answers a request: a loop of readings then lets
// rig time pass as a real line does. A sleep lets the answers already on their way arrive,
// as a sleep of the program processes its events.
#pragma once

#include <QCoreApplication>

#include "device_clock.h"

namespace trelon::wizard::test {

class TTestClock : public TDeviceClock {
  public:
    void Sleep(int ms) override {
        now_ += ms;
        QCoreApplication::processEvents();
    }
    qint64 NowMs() const override { return now_; }
    // The rig time one exchange takes; 0 (the default) leaves the clock to sleeps.
    void SetExchangeMs(int ms) { exchangeMs_ = ms; }
    void Exchanged() { now_ += exchangeMs_; }
    // Time passes without anything processed: a stall of a busy machine.
    void Advance(int ms) { now_ += ms; }

  private:
    qint64 now_ = 0;
    int exchangeMs_ = 0;
};

}  // namespace trelon::wizard::test
