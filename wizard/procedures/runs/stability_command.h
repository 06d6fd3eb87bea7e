// The flowmeter setup page's hidden stability check of all channels: the verification by
// flow rate run on every channel in turn, each retried as long as the operator wants.
#pragma once

namespace trelon::wizard {

class TFlowVerification;
class TFlowmeter;
class TOperatorDialogs;
class TOperatorLog;

// Reads the channels, then for each channel sets it, and when the flowmeter reports it as
// current asks the operator to connect the simulator and runs the verification (which
// then asks for no page) until it completes or the operator declines a retry. True when the
// channels were read and every channel's run completed.
bool CheckStability(TFlowmeter& fz, TFlowVerification& verification, TOperatorDialogs& dialogs,
                    TOperatorLog& log);

}  // namespace trelon::wizard
