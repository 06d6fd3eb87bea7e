// The time devices wait in: sleeps that keep the event loop running, and a clock that tells
// how long they have waited. The program's clock is the wall clock run faster by the time
// scale of the run; tests use a clock that moves only when something sleeps.
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace trelon::wizard {

class TDeviceClock {
  public:
    virtual ~TDeviceClock() = default;
    // Lets ms of device time pass, processing events meanwhile: a wait.
    virtual void Sleep(int ms) = 0;
    // Device time in ms since a fixed moment.
    virtual qint64 NowMs() const = 0;
};

// The wall clock, scale times as fast.
class TScaledClock : public TDeviceClock {
  public:
    explicit TScaledClock(double scale = 1.0);
    void Sleep(int ms) override;
    qint64 NowMs() const override;

  private:
    double scale_;
    QElapsedTimer started_;
};

}  // namespace trelon::wizard
