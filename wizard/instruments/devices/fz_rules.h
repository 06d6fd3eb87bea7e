// The flowmeter's rules that need no device: its model from the counts it reports, the
// request number of a verification job, its clock, its modes, and the ranges of the codes
// it reports.
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace trelon::wizard::fz {

inline constexpr int kChannels = 4;
inline constexpr int kOutputs = 9;
inline constexpr int kSlots = 2;
inline constexpr int kCalibCurrents = 8;
inline constexpr int kMaxSlotType = 3;    // 0 empty, 1 universal, 2 current, 3 discrete
inline constexpr int kMaxOutputType = 3;  // 3 is a pulse output
inline constexpr int kMaxUniversalChannel = 3 * kChannels;  // 0, or 3 × channel + direction + 1
inline constexpr int kMaxUniversalLevel = 1;                // 0 low, 1 high

// Modes (0 while unknown).
enum TMode : int {
    fmUnknown = 0,
    fmWorking = 1,
    fmVerification = 2,
    fmVerificationToWorking = 3,  // verification, working mode requested
    fmWorkingToVerification = 4,  // working, verification requested
};

inline const QString kUnknownModel = QStringLiteral("??");

// The model after "ОДКС-" from the channel and beam counts: "510", "522" / "520", "530",
// "542" / "544" / "540"; "??" for any other channel count.
QString ModelSuffix(int channels, int beams);

// A request number is made of Latin letters, digits, "-" and "_" (an empty one included).
bool IsValidRequestNumber(const QString& text);

// The device clock counts seconds since 1970-01-01 00:00 of local time: the date and time it
// shows, the same in every time zone (as a UTC value, never shifted by daylight saving), and
// its text in the system's format.
QDateTime DeviceClockTime(quint32 seconds);
QString DeviceClockText(quint32 seconds);
// The clock value of a local date and time, rounded to the nearest second.
quint32 DeviceClockValue(const QDateTime& local);

// The mode from the state register (0 working, 1 verification) and the request register
// (0 none, 1 working, 2 verification); fmUnknown for any other pair.
TMode ModeOf(int state, int request);

}  // namespace trelon::wizard::fz
