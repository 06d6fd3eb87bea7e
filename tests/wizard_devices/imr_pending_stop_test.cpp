// A stop of the flow simulator that does not reach it stays pending and is sent again once
// the simulator can hear it, without anyone asking; a simulation started meanwhile is not
// stopped by it.
#include <functional>

#include "rig_devices_fixture.h"
#include "wait_tracker.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

// How the stop is kept from the simulator, and how the way to it comes back.
struct TLostStop {
    const char* Name;
    bool ClosesPort;  // else the simulator falls silent
};

class PendingStop : public RigDevices, public ::testing::WithParamInterface<TLostStop> {
  protected:
    // Runs and device operations wait as in the program: the main window's tracker.
    void SetUp() override {
        TWaitTracker::SetMain(&tracker_);
        RigDevices::SetUp();
    }
    void TearDown() override { TWaitTracker::SetMain(nullptr); }

    void Cut() {
        if (GetParam().ClosesPort)
            ASSERT_TRUE(SetOpen(false));
        else
            Command("fault imr silent");
    }
    void Restore() {
        if (GetParam().ClosesPort)
            ASSERT_TRUE(SetOpen(true));
        else
            Command("clear all");
    }
    double RigFlow() { return rig_.Simulator().Flow(); }

    TWaitTracker tracker_;
};

const TLostStop kLost[] = {{"SilentLine", false}, {"ClosedPort", true}};

TEST_P(PendingStop, IsSentAgainOnceTheSimulatorHearsIt) {
    ASSERT_TRUE(imr_.SimulateFlow(13));
    ASSERT_GT(RigFlow(), 0);
    Cut();
    EXPECT_FALSE(imr_.StopSimulation());
    EXPECT_TRUE(imr_.StopPending());
    EXPECT_GT(RigFlow(), 0);  // still pumping

    bool stopped = false;
    QObject scope;  // the connection ends with the test
    QObject::connect(&imr_, &TFlowSimulator::SimulationStopped, &scope, [&] { stopped = true; });
    Restore();
    ASSERT_TRUE(WaitUntil([&] { return !imr_.StopPending(); }));
    EXPECT_EQ(RigFlow(), 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(imr_.Values().SimulatedFlow, 0);
    EXPECT_FALSE(imr_.Values().Calibrated);  // the next simulation calibrates again
    EXPECT_TRUE(log_.Lines.contains(QStringLiteral("Имитация расхода остановлена")));
}

TEST_P(PendingStop, EndsWithASimulationStartedMeanwhile) {
    ASSERT_TRUE(imr_.SimulateFlow(13));
    Cut();
    EXPECT_FALSE(imr_.StopSimulation());
    Restore();
    ASSERT_TRUE(imr_.SimulateFlow(30));
    EXPECT_FALSE(imr_.StopPending());
    EXPECT_GT(RigFlow(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lost, PendingStop, ::testing::ValuesIn(kLost),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace trelon::wizard::test
