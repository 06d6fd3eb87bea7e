/*
 * Drives the pulse counter. Counts reach counts_ through the shared reading handler, and input
 * states reach passive_ through their own handler. Resets go through one shared reset query that
 * is renamed for each use.
 */
#include "meters_pulse.h"

namespace trelon::wizard {

using namespace usi;

TPulseCounter::TPulseCounter(TOperatorLog& log, QObject* parent)
    : TMeter(log, kReadCountsPeriodic, parent), reset_(kResetPulses) {}

bool TPulseCounter::StartReading() {
    if (!IsConnected()) return false;
    RequestInputStates();
    return StartPeriodic(StoreReading(counts_), true).Ok();
}

bool TPulseCounter::ReadPulses() {
    if (!IsConnected()) return false;
    return Call(kReadCounts, {.OnAnswer = StoreReading(counts_)}).Ok();
}

bool TPulseCounter::ResetPulses() {
    if (!IsConnected()) return false;
    if (!Write(reset_.As(kResetPulses), kResetAll).Ok()) return false;
    ReadPulses();
    return true;
}

bool TPulseCounter::ResetInput(int input) {
    if (!IsConnected() || input < 1 || input > kResetAll) return false;
    return Write(reset_.As(kResetButton), input, {.Wait = false}).Ok();
}

bool TPulseCounter::ToggleInput(int input) {
    if (!IsConnected() || input < 1 || input > kMeterChannels) return false;
    // The new state is the opposite of the last one read, and passive_ starts all true, so a
    // toggle before any read makes the input active.
    const bool passive = !passive_[input - 1];
    if (!Write(kWriteInputState, passive, {.Index = input - 1}).Ok()) return false;
    RequestInputStates();
    return true;
}

bool TPulseCounter::RequestInputStates() {
    auto store = [this](const TAnswer& a) {
        if (!a.Ok()) return;
        StoreNumbers(a, passive_, [](double coil) { return coil != 0; });
        emit InputStatesRead();
    };
    return Call(kReadInputStates, {.OnAnswer = store, .Wait = false}).Ok();
}

}  // namespace trelon::wizard
