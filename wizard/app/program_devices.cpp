/*
 * Builds the shared objects, each wired to members made before it.
 */
#include "program_devices.h"

#include "window_log.h"

namespace trelon::wizard {

// Members initialize in declaration order: Clock, Dialogs and Records are built before Context and
// Procedures take references to them.
TProgramDevices::TProgramDevices(double timeScale)
    : Clock(timeScale), Context(WindowLog(), Clock), Procedures(Context, Records, Dialogs) {}

}  // namespace trelon::wizard
