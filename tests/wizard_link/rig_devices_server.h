// The wizard's four devices bound to the rig simulator through the real server: the link
// setup page of a window searches the rig's line, and the flowmeter, the flow simulator and
// the two meters of a verification context are bound to the port link and the addresses it
// found. The devices' clock runs as fast as the rig's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "device_clock.h"
#include "device_kind.h"
#include "link_fixture.h"
#include "mb_link.h"
#include "port_frm.h"
#include "recording_log.h"
#include "rigsim_fixture.h"
#include "sys_frm.h"
#include "tolerant_settings.h"

namespace trelon::wizard::test {

class RigServerDevices : public RigSimulatorServer {
  protected:
    explicit RigServerDevices(double timeScale)
        : RigSimulatorServer(timeScale), clock_(timeScale) {}

    void SetUp() override {
        RigSimulatorServer::SetUp();
        if (HasFatalFailure()) return;
        window_ = std::make_unique<TLinkWindow>();
        port_ = window_->Sys().AddFirstPort(LinePath());
        ASSERT_NE(port_, nullptr);
        ASSERT_TRUE(trelon::test::WaitUntil([this] { return port_->IsOpen(); }));
        // The rig must answer: its requests get a few attempts.
        ASSERT_TRUE(port_->Server()->SetRetries(trelon::test::kTolerantRetries));
        ASSERT_TRUE(window_->Search(port_));
        BindFound(fz_, dkFlowmeter);
        BindFound(imr_, dkImr);
        BindFound(ipt_, dkIpt);
        BindFound(usi_, dkUsi);
    }

    void BindFound(TDevice& device, int kind) {
        const std::vector<const TDevInfo*> found = window_->Sys().Devices().OfKind(kind);
        ASSERT_EQ(found.size(), 1u) << KindName(kind).toStdString();
        device.Bind(port_->Link(), found.front()->Address);
    }
    // The rig's time, s.
    double RigNow() const { return sim_->Clock().Now(); }

    TRecordingLog log_;
    TScaledClock clock_;
    TVerificationContext context_{log_, clock_};
    TFlowmeter& fz_ = context_.Flowmeter();
    TFlowSimulator& imr_ = context_.Simulator();
    TCurrentMeter& ipt_ = context_.CurrentMeter();
    TPulseCounter& usi_ = context_.PulseCounter();
    std::unique_ptr<TLinkWindow> window_;
    TPortFrm* port_ = nullptr;
};

}  // namespace trelon::wizard::test
