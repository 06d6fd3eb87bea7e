// The step the procedures begin with: the flowmeter brought into the mode they work in.
#pragma once

#include <functional>

namespace trelon::wizard {

class TFlowmeter;
class TOperatorLog;

// Reads the mode; when it is not the one asked for, commands it (logging the failure) and
// waits for it, after telling `waiting`. True when the flowmeter is in the mode.
bool EnterMode(TFlowmeter& flowmeter, TOperatorLog& log, bool verification,
               const std::function<void()>& waiting = {});

}  // namespace trelon::wizard
