/*
 * Builds the shared devices from the log and the clock, and checks a current source choice against
 * the slot types last read from the flowmeter.
 */
#include "context.h"

namespace trelon::wizard {

TVerificationContext::TVerificationContext(TOperatorLog& log, TDeviceClock& clock)
    : log_(log),
      clock_(clock),
      flowmeter_(log, clock),
      simulator_(log, clock),
      currentMeter_(log),
      pulseCounter_(log) {}

QString TVerificationContext::SelectCurrentSource(int index) {
    return ChooseCurrentSource(current_, index, flowmeter_.Values().SlotTypes);
}

}  // namespace trelon::wizard
