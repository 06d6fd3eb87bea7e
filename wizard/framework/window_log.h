// The operator's log as the main window keeps it, for the links and devices: its log page,
// its status bar and the full-log parameter. Without a main window (tests of single pages)
// lines and texts are dropped and the full log is off.
#pragma once

#include "operator_log.h"

namespace trelon::wizard {

TOperatorLog& WindowLog();

}  // namespace trelon::wizard
