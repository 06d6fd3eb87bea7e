// A procedure's test on the rig's model: the four devices bound, an operator answering from
// a script, the archive of the runs, and a clock that each exchange moves on, so that a
// loop of readings lets rig time pass as a real line does.
#pragma once

#include "records.h"
#include "rig_devices_fixture.h"
#include "scripted_dialogs.h"

namespace trelon::wizard::test {

inline constexpr int kExchangeMs = 50;

class ProcedureOnRig : public RigDevices {
  protected:
    void SetUp() override {
        RigDevices::SetUp();
        clock_.SetExchangeMs(kExchangeMs);
    }
    bool Logged(const QString& line) const { return log_.Lines.contains(line); }

    TScriptedDialogs dialogs_;
    TVerificationRecords records_;
};

}  // namespace trelon::wizard::test
