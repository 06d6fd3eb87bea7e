// The reading on the current meter and pulse counter pages: what "Чтение" and "Стоп" enable
// after each event that changes them, and what the pages take from the settings and from
// the meter's activity. The pages only show.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace trelon::wizard {

class TCurrentMeter;
class TPulseCounter;

// Whether "Чтение" and "Стоп" are enabled.
struct TReadingButtons {
    bool Start = false;
    bool Stop = false;
};

// A device chosen, or the current meter's link changed: "Чтение" while linked, "Стоп"
// while not.
TReadingButtons ButtonsOfLink(bool linked);
// The pulse counter's link changed: "Чтение" while connected, never "Стоп".
TReadingButtons PulseButtonsOfLink(bool connected);

// Starts the current meter's periodic reading without waiting: "Стоп" once it is asked
// for; nothing changes when it could not be.
std::optional<TReadingButtons> StartCurrentReading(TCurrentMeter& meter);
// Stops it: "Чтение", also when the link is not connected.
TReadingButtons StopCurrentReading(TCurrentMeter& meter);
// Starts the pulse counter's periodic reading and waits for its first answer: "Стоп" when
// that was good, "Чтение" again otherwise.
TReadingButtons StartPulseReading(TPulseCounter& counter);
// Stops it: "Чтение"; nothing changes while the link is not connected.
std::optional<TReadingButtons> StopPulseReading(TPulseCounter& counter);

// The activity indicator at step 0..3: "|", "/", "--", "\"; empty at any other.
QString ActivityText(int step);
// The channel (input) 1..4 a stored "Canal" stands for: 0..3 are channels 1..4, any other
// value channel 1.
int ChannelOfSetting(qint64 canal);

}  // namespace trelon::wizard
