/*
 * These are device-free helpers: a model suffix from the channel and beam counts, a character
 * check for request numbers, conversions between the device's seconds count and a UTC-tagged date
 * and time, and the mode from the state and request register pair.
 */
#include "fz_rules.h"

#include <cmath>

#include "local_dates.h"

namespace trelon::wizard::fz {

QString ModelSuffix(int channels, int beams) {
    switch (channels) {
        case 1:
            return QStringLiteral("510");
        case 2:
            return beams == 1 ? QStringLiteral("522") : QStringLiteral("520");
        case 3:
            return QStringLiteral("530");
        case 4:
            // With four channels, 7 beams gives "542", 3 beams gives "544", and any other count
            // gives "540".
            return beams == 7   ? QStringLiteral("542")
                   : beams == 3 ? QStringLiteral("544")
                                : QStringLiteral("540");
        default:
            return kUnknownModel;
    }
}

bool IsValidRequestNumber(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII ranges match, so a Cyrillic letter or a space fails. An empty text loops zero
        // times and passes.
        const bool valid = u == u'-' || u == u'_' || (u >= u'0' && u <= u'9') ||
                           (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!valid) return false;
    }
    return true;
}

QDateTime DeviceClockTime(quint32 seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

QString DeviceClockText(quint32 seconds) {
    return SystemDateTimeText(DeviceClockTime(seconds));
}

quint32 DeviceClockValue(const QDateTime& local) {
    // Relabels the local wall time as UTC without shifting it. For example, 01:00 on 1970-01-02
    // gives 90000, and a remainder of 500 ms rounds up.
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    return quint32(std::llround(double(asUtc.toMSecsSinceEpoch()) / 1000.0));
}

TMode ModeOf(int state, int request) {
    // Only these four state/request pairs name a mode.
    if (state == 0 && request == 0) return fmWorking;
    if (state == 0 && request == 2) return fmWorkingToVerification;
    if (state == 1 && request == 0) return fmVerification;
    if (state == 1 && request == 1) return fmVerificationToWorking;
    return fmUnknown;
}

}  // namespace trelon::wizard::fz
