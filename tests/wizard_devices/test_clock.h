// A device clock that moves only when something sleeps on it. A sleep lets the answers
// already on their way arrive, as a sleep of the program processes its events.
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

  private:
    qint64 now_ = 0;
};

}  // namespace trelon::wizard::test
