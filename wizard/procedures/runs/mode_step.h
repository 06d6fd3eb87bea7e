// The step the procedures begin with: the flowmeter brought into the mode they work in.
#pragma once

#include <functional>

namespace trelon::wizard {

class TFlowmeter;
class TOperatorLog;

// What a procedure hears of the step: Waiting before the wait for the mode; Continues,
// asked after every request, ends the step when it says no (the run was stopped or a
// device left).
struct TModeStepHooks {
    std::function<void()> Waiting{};
    std::function<bool()> Continues{};
};

// Reads the mode; when it is not the one asked for, commands it (logging the failure) and
// waits for it. True when the flowmeter is in the mode.
bool EnterMode(TFlowmeter& flowmeter, TOperatorLog& log, bool verification,
               const TModeStepHooks& hooks = {});

}  // namespace trelon::wizard
