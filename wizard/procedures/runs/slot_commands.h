// TSlotCommands: the flowmeter's commands of the current-output calibration, made under the
// calibration's own queries on the flowmeter's port: a slot's type, the start and stop of a
// slot's calibration, the nominal current it drives meanwhile, and the calibration currents
// it keeps. It follows the flowmeter's binding at every command.
#pragma once

#include "device.h"

namespace trelon::wizard {

class TFlowmeter;

class TSlotCommands : public TDevice {
    Q_OBJECT
  public:
    TSlotCommands(TFlowmeter& flowmeter, TOperatorLog& log, QObject* parent = nullptr);

    // Slots 0 and 1; the result codes of the writes.
    int WriteSlotType(int slot, int type);
    // Starts (1) or stops (0) the slot's calibration.
    int WriteCalibrating(int slot, bool on);
    // The point 0..3 whose nominal current (0, 4, 5, 20 mA) the slot drives.
    int WritePoint(int slot, int point);
    // The measured current of the point, in mA, as the slot's calibration current.
    int WriteCalibCurrent(int slot, int point, double current);
    // The flowmeter left the device table: every query is forgotten.
    void Forget() { Unbind(); }

  private:
    int Send(const TRegisterRow& row, int index, double value);

    TFlowmeter& flowmeter_;
};

}  // namespace trelon::wizard
