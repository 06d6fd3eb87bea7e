// The flowmeter setup page's hidden command "Калибровать ноль": the zero calibration of the
// flowmeter's current channel, repeated while it fails and the operator wants another try.
#pragma once

#include <functional>

namespace trelon::wizard {

class TOperatorDialogs;
class TVerificationContext;

// Reads the channels and the current channel (both must succeed), asks the operator to
// connect the simulator, then runs calibrate until it succeeds or the operator declines a
// retry. True when the channel was calibrated.
bool CalibrateChannelZero(TVerificationContext& context, TOperatorDialogs& dialogs,
                          const std::function<bool()>& calibrate);

}  // namespace trelon::wizard
