// The flow simulator's status through its commands, as the wizard's simulator page reads
// it: each step is a console line (an activity started at its panel) or a command, with
// the status that follows.
#include <gtest/gtest.h>

#include "flow_simulator_map.h"
#include "rig_bench.h"

namespace trelon::rig::test {
namespace {

// A step runs a console line or a nonzero command (0 means none), lets Pass seconds of model time
// go by, then expects Status.
struct TStep {
    const char* Console;  // or a command
    int Command;
    double Pass;  // seconds after it
    TImrStatus Status;
};

struct TCase {
    const char* What;
    std::vector<TStep> Steps;
};

using namespace imr;

// Each case gets a fresh bench, so no state carries over. The tuning, delay-line and continuous
// activities start only from the panel ("set imr state 5..8") and end with their own stop command.
// A count ends by itself within 0.6 s, and a stop before then gives kStopDone.
TEST(ImrState, CommandsLeadThroughTheStatesThePagesWaitFor) {
    const TCase cases[] = {
        {"calibration", {{nullptr, kCalibrate, 0, {kIdle, 0, kCalibrated}}}},
        {"counting",
         {{nullptr, kCount, 0, {kCounting, 0, kCountRunning}},
          {nullptr, 0, 0.6, {kIdle, 0, kCountDone}}}},
        {"a stop ends the count before its result",
         {{nullptr, kCount, 0, {kCounting, 0, kCountRunning}},
          {nullptr, kStop, 1, {kIdle, 0, kStopDone}}}},
        {"simulation",
         {{nullptr, kStart, 0, {kSimulating, 0, kStartDone}},
          {nullptr, kStop, 0, {kIdle, 0, kStopDone}}}},
        {"tuning DA2",
         {{"set imr state 5", 0, 0, {kTuningDa2, 0, kDa2Started}},
          {nullptr, kStopTuning, 0, {kIdle, 0, kTuningStopped}}}},
        {"tuning DA1",
         {{"set imr state 6", 0, 0, {kTuningDa1, 0, kDa1Started}},
          {nullptr, kStopTuning, 0, {kIdle, 0, kTuningStopped}}}},
        {"delay line",
         {{"set imr state 7", 0, 0, {kDelayLine, 0, kDelayLineStarted}},
          {nullptr, kStopDelayLine, 0, {kIdle, 0, kDelayLineStopped}}}},
        {"continuous",
         {{"set imr state 8", 0, 0, {kContinuous, 0, kContinuousStarted}},
          {nullptr, kStopContinuous, 0, {kIdle, 0, kContinuousStopped}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRigBench bench;
        const std::uint8_t imr = bench.Rig.Simulator().Address();
        for (const TStep& step : c.Steps) {
            if (step.Console) bench.Command(step.Console);
            if (step.Command) {
                // ASSERT returns from the whole test, so a refused command also skips the
                // remaining cases.
                ASSERT_EQ(bench.WriteWord(imr, kCommand, step.Command), 0);
            }
            bench.Pass(step.Pass);
            EXPECT_EQ(ImrStatus(bench), step.Status);
        }
    }
}

// The panel can't start tuning during a simulation, and the status stays as the start left it.
TEST(ImrState, ThePanelStartsAnActivityOnlyWhileIdle) {
    TRigBench bench;
    ASSERT_EQ(bench.WriteWord(bench.Rig.Simulator().Address(), kCommand, kStart), 0);
    EXPECT_TRUE(RunCommand("set imr state 5", bench.Rig).Error);
    EXPECT_EQ(ImrStatus(bench), (TImrStatus{kSimulating, 0, kStartDone}));
}

}  // namespace
}  // namespace trelon::rig::test
