/*
 * Sleeps last ms/scale real milliseconds while the event loop runs, and NowMs reports real elapsed
 * time times scale. For example, scale 2 makes Sleep(1000) take 500 ms.
 */
#include "device_clock.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>

#include "wait_observer.h"
#include "wait_tracker.h"

namespace trelon::wizard {

TScaledClock::TScaledClock(double scale) : scale_(scale > 0 ? scale : 1.0) {
    started_.start();
}

void TScaledClock::Sleep(int ms) {
    QEventLoop loop;
    QTimer::singleShot(int(std::lround(ms / scale_)), &loop, &QEventLoop::quit);
    TWaitScope wait;
    TObservedWait observed(TWaitKind::Sleep, ms);
    loop.exec();
}

qint64 TScaledClock::NowMs() const {
    return qint64(std::llround(double(started_.elapsed()) * scale_));
}

}  // namespace trelon::wizard
