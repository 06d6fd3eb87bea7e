/*
 * Moves a prism's comparator, amplitude, sensitivity and inversion between the page's settings and
 * the flowmeter. Writing handles one channel through a short-circuited chain. Reading fills every
 * channel from the flowmeter's cached values after each group read, with Choice and
 * ComparatorIndex turning the raw doubles into choice indices or keeping the previous setting.
 */
#include "prism_settings.h"

#include <cmath>

#include "fz_flowmeter.h"
#include "rounding.h"

namespace trelon::wizard {

namespace {

// The value when it is one of count choices, else the setting as it was.
int Choice(double value, int count, int previous) {
    // The floor test refuses fractions: with count 4, a value of 2.0 gives 2, while 2.5 or 4.0
    // keep previous.
    return value >= 0 && value < count && value == std::floor(value) ? int(value) : previous;
}

}  // namespace

bool WritePrismSettings(TFlowmeter& fz, int channel, const TPrismSettings& prism) {
    if (channel < 0 || channel >= fz::kChannels) return false;
    return fz.WriteComparatorVoltage(prism.Comparator, channel) &&
           fz.WriteAmplitude(prism.Amplitude, channel) &&
           fz.WriteSensitivity(prism.Sensitivity, channel) &&
           fz.WriteInversion(prism.Inversion ? 1 : 0, channel);
}

void ReadPrismSettings(TFlowmeter& fz, TPrisms& prisms) {
    const TFlowmeterValues& v = fz.Values();
    if (fz.ReadComparatorVoltages())
        for (int ch = 0; ch < fz::kChannels; ++ch) {
            // A voltage with no choice gives -1, which leaves that channel's comparator unchanged.
            const int index = ComparatorIndex(v.ComparatorVoltages[size_t(ch)]);
            if (index >= 0) prisms[size_t(ch)].Comparator = index;
        }
    if (fz.ReadSensitivities())
        for (int ch = 0; ch < fz::kChannels; ++ch)
            prisms[size_t(ch)].Sensitivity =
                Choice(v.Sensitivities[size_t(ch)], kSensitivities, prisms[size_t(ch)].Sensitivity);
    if (fz.ReadAmplitudes())
        for (int ch = 0; ch < fz::kChannels; ++ch)
            prisms[size_t(ch)].Amplitude =
                Choice(v.Amplitudes[size_t(ch)], kAmplitudes, prisms[size_t(ch)].Amplitude);
    if (fz.ReadInversions())
        for (int ch = 0; ch < fz::kChannels; ++ch)
            prisms[size_t(ch)].Inversion = v.Inversions[size_t(ch)] != 0;
}

int ComparatorIndex(double voltage) {
    // NaN and infinities give -1 before any rounding is tried.
    if (!std::isfinite(voltage)) return -1;
    return Choice(RoundHalfEven(voltage), kComparators, -1);
}

}  // namespace trelon::wizard
