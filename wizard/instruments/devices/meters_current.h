// TCurrentMeter: the rig's current meter (ИПТ), which measures the flowmeter's current
// outputs on four channels, in mA. Its page reads them periodically; the procedures read
// them once and take the current of the channel the operator selected.
#pragma once

#include "meters_base.h"

namespace trelon::wizard {

class TCurrentMeter : public TMeter {
    Q_OBJECT
  public:
    explicit TCurrentMeter(TOperatorLog& log, QObject* parent = nullptr);

    // mA, from the latest good reading.
    const std::array<double, kMeterChannels>& Currents() const { return currents_; }
    double SelectedCurrent() const { return currents_[SelectedChannel() - 1]; }

    // Starts the periodic reading and returns without waiting for its answer.
    bool StartReading();
    // Reads once and waits.
    bool ReadCurrents();

  private:
    std::array<double, kMeterChannels> currents_{};
};

}  // namespace trelon::wizard
