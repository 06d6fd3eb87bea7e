// What the program's pages share for the whole run, made once at start-up before the
// pages: the verification context (the devices and the verification's setup) over the
// device clock of the run's time scale and the main window's log, the operator's dialogs,
// the archive of the procedures' completed runs and the procedures themselves. It outlives
// the main window that holds the pages.
#pragma once

#include "context.h"
#include "device_clock.h"
#include "procedures.h"
#include "records.h"
#include "widget_dialogs.h"

namespace trelon::wizard {

struct TProgramDevices {
    // timeScale: waits and countdowns of the devices run that many times faster.
    explicit TProgramDevices(double timeScale = 1.0);

    TScaledClock Clock;
    TWidgetDialogs Dialogs;
    TVerificationContext Context;
    TVerificationRecords Records;  // the completed runs of the procedures
    TProcedures Procedures;
};

}  // namespace trelon::wizard
