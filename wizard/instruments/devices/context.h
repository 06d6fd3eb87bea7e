// TVerificationContext: what the pages and procedures of one program run share, built once
// at start-up. It owns the four devices of the rig (the flowmeter under verification, the
// flow simulator, the current meter, the pulse counter), reaches the operator's log and
// the device clock, and keeps the verification setup the operator chooses on the way: the
// current source with its range and flags, and whether each channel has its own prism.
#pragma once

#include "current_source.h"
#include "fz_flowmeter.h"
#include "imr_simulator.h"
#include "meters_current.h"
#include "meters_pulse.h"

namespace trelon::wizard {

// Who verifies and where, as chosen on the project setup page; both go into the report.
struct TProject {
    QString Verifier;
    QString Workplace;
};

class TVerificationContext {
  public:
    TVerificationContext(TOperatorLog& log, TDeviceClock& clock);
    TVerificationContext(const TVerificationContext&) = delete;
    TVerificationContext& operator=(const TVerificationContext&) = delete;

    TFlowmeter& Flowmeter() { return flowmeter_; }
    TFlowSimulator& Simulator() { return simulator_; }
    TCurrentMeter& CurrentMeter() { return currentMeter_; }
    TPulseCounter& PulseCounter() { return pulseCounter_; }
    TOperatorLog& Log() const { return log_; }
    TDeviceClock& Clock() const { return clock_; }

    // The current source. The choice is checked against the flowmeter's slots as last
    // read; a refused choice leaves no current output and returns the operator's message.
    const TCurrentSetup& Current() const { return current_; }
    QString SelectCurrentSource(int index);
    // The range as the current-output calibration page sets it, mA.
    void SetRangeLow(int mA) { current_.RangeLow = mA; }
    void SetRangeHigh(int mA) { current_.RangeHigh = mA; }

    TProject& Project() { return project_; }
    const TProject& Project() const { return project_; }

    // One prism per channel, from the project setup.
    bool PrismPerChannel() const { return prismPerChannel_; }
    void SetPrismPerChannel(bool on) { prismPerChannel_ = on; }

    // A verification procedure is under way on the devices: no other may start meanwhile,
    // as both would drive the same devices with the same queries.
    bool ProcedureUnderWay() const { return procedureUnderWay_; }
    void SetProcedureUnderWay(bool on) { procedureUnderWay_ = on; }

  private:
    TOperatorLog& log_;
    TDeviceClock& clock_;
    TFlowmeter flowmeter_;
    TFlowSimulator simulator_;
    TCurrentMeter currentMeter_;
    TPulseCounter pulseCounter_;
    TCurrentSetup current_;
    TProject project_;
    bool prismPerChannel_ = false;
    bool procedureUnderWay_ = false;
};

}  // namespace trelon::wizard
