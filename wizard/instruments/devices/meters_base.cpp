/*
 * Implements the channel selection and the start and stop of the periodic four-channel reading
 * that both meters share. The periodic row given at construction is cancelled before every new
 * start.
 */
#include "meters_base.h"

namespace trelon::wizard {

TMeter::TMeter(TOperatorLog& log, const TRegisterRow& periodic, QObject* parent)
    : TDevice(log, parent), periodic_(periodic) {}

bool TMeter::SelectChannel(int channel) {
    if (channel < 1 || channel > kMeterChannels) return false;
    selected_ = channel;
    return true;
}

bool TMeter::StopReading() {
    if (!IsConnected()) return false;
    Cancel(periodic_);
    return true;
}

TAnswer TMeter::StartPeriodic(TAnswerHandler store, bool wait) {
    Cancel(periodic_);
    return Call(periodic_, {.OnAnswer = std::move(store), .Wait = wait, .Period = kMeterPeriodMs});
}

}  // namespace trelon::wizard
