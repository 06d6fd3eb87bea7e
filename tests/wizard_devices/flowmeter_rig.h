// The rig's model behind an in-process link and a port link over it, with the wizard's
// verification context and its four devices: what the device, run and page tests start
// from. The devices are bound only by those that want them bound.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "context.h"
#include "port_link.h"
#include "recording_log.h"
#include "rig_modbus_link.h"
#include "test_clock.h"

namespace trelon::wizard::test {

// The rig's addresses.
inline constexpr int kFlowmeterAddress = 1, kSimulatorAddress = 3, kCurrentMeterAddress = 4,
                     kPulseCounterAddress = 5;

class TFlowmeterRig {
  public:
    // Opens the link, or closes it; true once the port link has seen the change.
    bool SetOpen(bool open);
    // A console command to the rig; its error text, empty when done.
    std::string Command(const std::string& line) { return modbus_->Command(line); }
    double HoldingValue(int address);
    void SetHolding(int address, double value);
    // The log without the answers' own lines ("1:Расход: Ок").
    QStringList OperationLines() const;
    // The QIDs registered on the port under a description.
    std::vector<int> QidsNamed(const QString& description) const;

  protected:
    rig::TRig rig_{0};
    TTestClock clock_;
    TRecordingLog log_;
    TRigModbusLink* modbus_ = new TRigModbusLink(rig_, clock_);
    TPortLink port_{modbus_, log_};
    TVerificationContext context_{log_, clock_};
    TFlowmeter& fz_ = context_.Flowmeter();
};

// A test whose flowmeter device is bound to the rig's flowmeter on the open link.
class TBoundFlowmeterTest : public ::testing::Test, protected TFlowmeterRig {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SetOpen(true));
        fz_.Bind(&port_, kFlowmeterAddress);
    }
};

}  // namespace trelon::wizard::test
