/*
 * Brings the flowmeter into verification or working mode. It reads the mode, commands a change
 * only when the mode differs, then waits for it. After each request it asks Continues, so a stop
 * or a rebound device ends the step with false.
 */
#include "mode_step.h"

#include "fz_flowmeter.h"
#include "operator_log.h"

namespace trelon::wizard {

bool EnterMode(TFlowmeter& flowmeter, TOperatorLog& log, bool verification,
               const TModeStepHooks& hooks) {
    // Without a Continues hook the step always goes on.
    const auto continues = [&hooks] { return !hooks.Continues || hooks.Continues(); };
    const int target = verification ? fz::fmVerification : fz::fmWorking;
    // The mode last stored may be old: the flowmeter is asked.
    if (!flowmeter.ReadMode() || !continues()) return false;
    if (flowmeter.Values().Mode == target) return true;
    if (!flowmeter.WriteMode(verification)) {
        log.AddLog(QStringLiteral("Команда \"смена режима прибора\" не прошла"));
        return false;
    }
    if (!continues()) return false;
    if (hooks.Waiting) hooks.Waiting();
    // The mode is tested again after the wait, so a wait that returns without the target mode
    // still gives false.
    return flowmeter.WaitForMode(verification) && continues() && flowmeter.Values().Mode == target;
}

}  // namespace trelon::wizard
