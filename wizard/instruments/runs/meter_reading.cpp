/*
 * Maps each reading event on the current meter and pulse counter pages to the enabled state of
 * "Чтение" and "Стоп", and turns an activity step and a stored channel setting into what the pages
 * show. The start and stop functions call the device and derive the buttons from its answer; an
 * empty optional tells the page to leave both buttons as they are.
 */
#include "meter_reading.h"

#include <iterator>

#include "meters_current.h"
#include "meters_pulse.h"

namespace trelon::wizard {

TReadingButtons ButtonsOfLink(bool linked) {
    return {.Start = linked, .Stop = !linked};
}

TReadingButtons PulseButtonsOfLink(bool connected) {
    return {.Start = connected, .Stop = false};
}

std::optional<TReadingButtons> StartCurrentReading(TCurrentMeter& meter) {
    if (!meter.StartReading()) return std::nullopt;
    return TReadingButtons{.Start = false, .Stop = true};
}

TReadingButtons StopCurrentReading(TCurrentMeter& meter) {
    meter.StopReading();
    return {.Start = true, .Stop = false};
}

TReadingButtons StartPulseReading(TPulseCounter& counter) {
    const bool reading = counter.StartReading();
    return {.Start = !reading, .Stop = reading};
}

std::optional<TReadingButtons> StopPulseReading(TPulseCounter& counter) {
    if (!counter.StopReading()) return std::nullopt;
    return TReadingButtons{.Start = true, .Stop = false};
}

QString ActivityText(int step) {
    static const QString kSteps[kActivitySteps] = {QStringLiteral("|"), QStringLiteral("/"),
                                                   QStringLiteral("--"), QStringLiteral("\\")};
    // A step outside the array gives an empty string, so a counter that ran past 3 blanks the
    // indicator.
    return step >= 0 && step < int(std::size(kSteps)) ? kSteps[step] : QString();
}

int ChannelOfSetting(qint64 canal) {
    // Example: canal 2 gives channel 3; a negative canal gives channel 1.
    return canal >= 0 && canal < kMeterChannels ? int(canal) + 1 : 1;
}

}  // namespace trelon::wizard
