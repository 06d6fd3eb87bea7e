// What the program's pages share for the whole run, made once at start-up before the
// pages: the device clock of the run's time scale, the operator's dialogs, the flowmeter
// and the verification's setup. It outlives the main window that holds the pages.
#pragma once

#include "device_clock.h"
#include "fz_flowmeter.h"
#include "verification_setup.h"
#include "widget_dialogs.h"

namespace trelon::wizard {

struct TProgramDevices {
    // timeScale: waits and countdowns of the devices run that many times faster.
    explicit TProgramDevices(double timeScale = 1.0);

    TScaledClock Clock;
    TWidgetDialogs Dialogs;
    TFlowmeter Flowmeter;
    TVerificationSetup Setup;
};

}  // namespace trelon::wizard
