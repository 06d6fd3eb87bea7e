// The pulses written for a flow, the flow they make and the time of a volume, with the
// limits and the rounding (a half to the even number) of the simulator page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imr_simulation_math.h"

namespace trelon::wizard {
namespace {

// Each case's d is flow·N/(0.4913328·delay) − 1, and d + 0.5 is rounded with a half going to the
// even number, held to 1023 and then below N. The flow made is 0.4913328·delay·(pulses + 1)/N. For
// example, 2.0·800/(0.4913328·100) − 1 = 31.564, which rounds to 32 and makes 0.4913328·100·33/800
// ≈ 2.02675.
TEST(ImrPulses, AFlowBecomesPulsesAndTheFlowTheyMake) {
    struct TCase {
        const char* What;
        double Delay;
        int Circulations;
        double Flow;
        int Pulses;
        double Simulated;
    };
    const TCase cases[] = {
        {"d 31.564", 100, 800, 2.0, 32, 0.4913328 * 100 * 33 / 800},
        {"limited to 1023, then below N", 1, 800, 1.0, 799, 0.4913328},
        {"rounded up to N: N - 1", 100, 700, 49.17539424, 699, 0.4913328 * 100},
        {"1023 at most", 1, 2000, 1.0, 1023, 0.4913328 * 1024 / 2000},
        {"d 2: 2.5 to even", 625, 800, 1.15156125, 2, 0.4913328 * 625 * 3 / 800},
        {"d 3: 3.5 to even", 200, 800, 0.4913328, 4, 0.4913328 * 200 * 5 / 800},
        {"d 0: 0.5 to even", 100, 800, 0.0614166, 0, 0.4913328 * 100 / 800},
        {"d below 0", 100, 800, -5, 0, 0.4913328 * 100 / 800},
    };
    // The labels name d alone: "d 2" becomes 2.5 and gives 2, "d 3" becomes 3.5 and gives 4, and a
    // d below 0 gives 0 pulses, which still make the flow of one pulse.
    for (const TCase& c : cases) {
        TImrPulses p = ImrPulsesForFlow(c.Flow, c.Circulations, c.Delay);
        ASSERT_TRUE(p.Ok) << c.What;
        EXPECT_EQ(p.Pulses, c.Pulses) << c.What;
        EXPECT_DOUBLE_EQ(p.Flow, c.Simulated) << c.What;
    }
    // D is the unrounded d, checked against the worked numbers of the first case.
    TImrPulses p = ImrPulsesForFlow(2.0, 800, 100);
    EXPECT_NEAR(p.D, 31.564, 0.001);
    EXPECT_NEAR(p.Flow, 2.02675, 0.00001);
}

TEST(ImrPulses, ADelayOrCountThatGivesNoFlowFails) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        double Flow;
        int Circulations;
        double Delay;
    };
    const TCase cases[] = {{2, 800, 0}, {2, 800, -100},  {2, 800, nan},  {2, 800, inf},
                           {2, 0, 100}, {nan, 800, 100}, {inf, 800, 100}};
    // A delay that is zero, negative or not finite, no circulations, or a flow that is not finite
    // gives Ok false, a reason and a flow of 0.
    for (const TCase& c : cases) {
        TImrPulses p = ImrPulsesForFlow(c.Flow, c.Circulations, c.Delay);
        EXPECT_FALSE(p.Ok) << c.Flow << " " << c.Circulations << " " << c.Delay;
        EXPECT_FALSE(p.Failure.isEmpty());
        EXPECT_EQ(p.Flow, 0);
    }
}

// Both limits of the circulation count are inclusive.
TEST(ImrCirculations, From700To850) {
    EXPECT_FALSE(ImrCirculationsInRange(699));
    EXPECT_TRUE(ImrCirculationsInRange(700));
    EXPECT_TRUE(ImrCirculationsInRange(850));
    EXPECT_FALSE(ImrCirculationsInRange(851));
}

// Seconds is volume·3600/flow, unrounded. The milliseconds are that time rounded half to even,
// plus one second, so 0.1 at 3.6 gives 100 s and 101000 ms, and a volume of 0 still gives 1000 ms.
TEST(ImrSimulationTime, TheVolumesTimeRoundedToWholeSecondsPlusOne) {
    struct TCase {
        double Volume, Flow;
        float Seconds;
        std::uint32_t Milliseconds;
    };
    const TCase cases[] = {
        {0.1, 3.6, 100, 101'000},
        {1.75, 2520, 2.5f, 3'000},  // 2.5 to even: 2
        {0.7, 720, 3.5f, 5'000},    // 3.5 to even: 4
        {0, 3.6, 0, 1'000},
    };
    for (const TCase& c : cases) {
        TImrSimulationTime t = ImrSimulationTime(c.Volume, c.Flow);
        ASSERT_TRUE(t.Ok) << c.Volume << " at " << c.Flow;
        EXPECT_EQ(t.Seconds, c.Seconds) << c.Volume << " at " << c.Flow;
        EXPECT_EQ(t.Milliseconds, c.Milliseconds) << c.Volume << " at " << c.Flow;
        EXPECT_EQ(t.Duration * 1000, t.Milliseconds);
    }
}

TEST(ImrSimulationTime, NoFlowANegativeVolumeOrTooLongATimeFails) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {
        {0.1, 0},      {0.1, -3.6}, {0.1, nan}, {-0.1, 3.6}, {nan, 3.6}, {1.2e6, 1},  // 4.32e9 s
        {0.1, 1e-300},                                                                // infinite
    };
    for (auto [volume, flow] : cases) {
        TImrSimulationTime t = ImrSimulationTime(volume, flow);
        EXPECT_FALSE(t.Ok) << volume << " at " << flow;
        EXPECT_FALSE(t.Failure.isEmpty());
        EXPECT_EQ(t.Milliseconds, 0u);
    }
    // 1193·3600 = 4294800 s, and one more second gives 4294801000 ms, just under 4294967295; 1194
    // would add 3600 s and overflow.
    EXPECT_TRUE(ImrSimulationTime(1193, 1).Ok);  // 4294800 s: the longest ms still hold
}

}  // namespace
}  // namespace trelon::wizard
