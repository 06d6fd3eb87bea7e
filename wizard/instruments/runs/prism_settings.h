// The receiver settings of a channel's transducer pair (a prism) and how they reach the
// flowmeter: written in a fixed order that stops at the first failure, read for all four
// channels at once.
#pragma once

#include <QString>
#include <array>

#include "fz_rules.h"

namespace trelon::wizard {

class TFlowmeter;

inline constexpr int kAmplitudes = 4;     // items "1" to "4", written as 0 to 3
inline constexpr int kComparators = 6;    // items "0" to "5"
inline constexpr int kSensitivities = 2;  // 0 "Высокая", 1 "Низкая"

struct TPrismSettings {
    QString Name = QStringLiteral("1");  // "Обозначение"
    int Comparator = 0;
    int Amplitude = 0;
    int Sensitivity = 0;
    bool Inversion = false;
    bool operator==(const TPrismSettings&) const = default;
};

using TPrisms = std::array<TPrismSettings, fz::kChannels>;

// Writes the comparator, the amplitude, the sensitivity and the inversion of the channel,
// each only when the one before succeeded; false at the first failure and for a channel
// outside 0 to 3.
bool WritePrismSettings(TFlowmeter& fz, int channel, const TPrismSettings& prism);

// Reads the comparator voltages, sensitivities, amplitudes and inversions, each on its own:
// a read that fails leaves that setting of every prism as it was, and so does a value the
// setting has no choice for.
void ReadPrismSettings(TFlowmeter& fz, TPrisms& prisms);

// The comparator choice for a voltage: the nearest whole number, a half to the even one
// (2.5 → 2, 3.5 → 4); -1 when that is no choice.
int ComparatorIndex(double voltage);

}  // namespace trelon::wizard
