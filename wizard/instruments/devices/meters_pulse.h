// TPulseCounter: the rig's pulse counter (УСИ), which counts the pulses of the flowmeter's
// pulse outputs on four inputs. Each input is passive (counts nothing; its coil true) or
// active. Its page reads the counts periodically, resets them and switches the inputs; the
// volume verification resets all counts and reads them once.
#pragma once

#include "meters_base.h"
#include "shared_query.h"

namespace trelon::wizard {

class TPulseCounter : public TMeter {
    Q_OBJECT
  public:
    explicit TPulseCounter(TOperatorLog& log, QObject* parent = nullptr);

    // From the latest good reading.
    const std::array<quint32, kMeterChannels>& Counts() const { return counts_; }
    double SelectedCount() const { return counts_[SelectedChannel() - 1]; }
    // As last read; passive until then, as the page shows them at first.
    const std::array<bool, kMeterChannels>& Passive() const { return passive_; }

    // Asks for the input states, starts the periodic reading and waits for its first
    // answer; true when that answer is good.
    bool StartReading();
    // Reads the counts once and waits.
    bool ReadPulses();
    // Resets every count and waits; then reads them. False, without reading, when the
    // reset failed.
    bool ResetPulses();
    // The page's reset of input 1..4, or of all with 5; nothing waits for it.
    bool ResetInput(int input);
    // Switches input 1..4 to the other state, waits, and asks for the states again when
    // the switch went through.
    bool ToggleInput(int input);
    // Asks for the input states without waiting.
    bool RequestInputStates();

  signals:
    void InputStatesRead();

  private:
    std::array<quint32, kMeterChannels> counts_{};
    std::array<bool, kMeterChannels> passive_{true, true, true, true};
    TSharedQuery reset_;
};

}  // namespace trelon::wizard
