// The simulator's calibration worked by hand: the delay, the set it comes from, the offset
// G kept between calibrations, and the inputs that must fail rather than divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imr_calibration_formula.h"

namespace trelon::wizard {
namespace {

// Quartz 50 MHz: Tq = 2000; T1 = 0, T2 = 2550: a step of 10.
TImrCalibrationInput Rig(std::array<std::uint32_t, 10> sums, double previousOffset = 0) {
    return {sums, 50'000'000, 0, 2550, kImrConversions, previousOffset};
}

// Set 0 steady at tap 138 with 3 counts of 10; set 1 at taps 134 and 142 by turns.
TEST(ImrCalibration, ASteadySetGivesTheDelayAndTheOffset) {
    TImrCalibration c =
        EvaluateImrCalibration(Rig({0, 3, 3, 1380, 190'440, 0, 3, 3, 1380, 190'600}, 55));
    ASSERT_TRUE(c.Ok) << c.Failure.toStdString();
    EXPECT_TRUE(c.Failure.isEmpty());
    EXPECT_DOUBLE_EQ(c.QuartzPeriod, 2000);
    EXPECT_DOUBLE_EQ(c.Step, 10);
    EXPECT_DOUBLE_EQ(c.Sets[0].D[1], 0.3);
    EXPECT_NEAR(c.Sets[0].D[2], 2.1 / 9, 1e-12);
    EXPECT_DOUBLE_EQ(c.Sets[0].D[3], 138);
    EXPECT_DOUBLE_EQ(c.Sets[0].D[4], 0);
    EXPECT_NEAR(c.Sets[1].D[4], 160.0 / 9, 1e-12);
    EXPECT_FALSE(c.Sets[0].Flagged);
    EXPECT_TRUE(c.Sets[1].Flagged);
    EXPECT_DOUBLE_EQ(c.Offset, 3);  // 0.3 of a step: the previous 55 is replaced
    EXPECT_DOUBLE_EQ(c.Sets[0].R, 2000 - 1380 + 3);
    EXPECT_DOUBLE_EQ(c.Sets[1].R, 1000 - 1380 - (1000 - 3));
    EXPECT_EQ(c.Selected, 0);
    EXPECT_DOUBLE_EQ(c.Delay, 623);
}

// Set 0: mean tap m0 with variance v0, r0 = 2000 - 10 m0 = 1000 at m0 = 100; set 1: one
// quartz period and mean tap m1, r1 = 2000 - 10 m1.
TEST(ImrCalibration, TheSetIsChosenByFlagsThenVariancesThenTheMiddleTap) {
    struct TCase {
        double V0, M1, V1;
        int Selected;
        double Delay;
    };
    const TCase cases[] = {
        {0, 150, 0, 1, 500},                              // neither flagged: set 1 nearer tap 128
        {0, 156, 0, 1, 440},                              // as near: set 1
        {0, 160, 0, 0, 1000},                             // set 0 nearer
        {5, 150, 0, 1, 500},                              // a variance of 5 flags nothing
        {10, 150, 0, 1, 500},                             // set 0 flagged
        {0, 150, 10, 0, 1000},                            // set 1 flagged
        {20, 150, 10, -1, 500},                           // both: the smaller variance
        {10, 150, 20, -1, 1000}, {10, 150, 10, -1, 500},  // both as noisy: set 1
    };
    for (const TCase& k : cases) {
        auto s4 = [](double mean, double variance) {
            return static_cast<std::uint32_t>(10 * mean * mean + 9 * variance);
        };
        auto s3 = [](double mean) { return static_cast<std::uint32_t>(10 * mean); };
        TImrCalibration c = EvaluateImrCalibration(
            Rig({0, 0, 0, s3(100), s4(100, k.V0), 80, 0, 0, s3(k.M1), s4(k.M1, k.V1)}));
        ASSERT_TRUE(c.Ok) << c.Failure.toStdString();
        EXPECT_EQ(c.Selected, k.Selected) << k.V0 << " " << k.M1 << " " << k.V1;
        EXPECT_DOUBLE_EQ(c.Delay, k.Delay) << k.V0 << " " << k.M1 << " " << k.V1;
    }
}

// Set 0 with one count per conversion (d1 = 1): its count variance decides whether G is
// taken anew; a G past half a quartz period is taken off a whole period.
TEST(ImrCalibration, TheOffsetIsKeptWhenSetZeroCountsAreNoisy) {
    struct TCase {
        std::uint32_t S2;
        double Previous, Offset, R0;
    };
    const TCase cases[] = {
        {54, 0, 10, 1010},      // variance 4.9: G = one step
        {55, 0, 0, 1000},       // variance 5: G stays 0
        {55, 1500, 1500, 500},  // kept, past Tq / 2: r0 - (Tq - G)
        {54, 1500, 10, 1010},
    };
    for (const TCase& k : cases) {
        TImrCalibration c = EvaluateImrCalibration(
            Rig({0, 10, k.S2, 1000, 100'000, 0, 0, 0, 1280, 163'930}, k.Previous));
        ASSERT_TRUE(c.Ok) << c.Failure.toStdString();
        EXPECT_DOUBLE_EQ(c.Offset, k.Offset) << k.S2 << " " << k.Previous;
        EXPECT_DOUBLE_EQ(c.Delay, k.R0) << k.S2 << " " << k.Previous;
    }
}

// Sums whose squares outgrow 32 bits: 10 conversions of 10000 counts and taps.
TEST(ImrCalibration, SquaresOfLargeSumsDoNotOverflow) {
    TImrCalibrationInput in =
        Rig({0, 100'000, 1'000'000'000, 100'000, 1'000'000'000, 0, 0, 0, 1280, 163'930});
    in.T2 = 2.55;  // a step of 0.01
    TImrCalibration c = EvaluateImrCalibration(in);
    ASSERT_TRUE(c.Ok) << c.Failure.toStdString();
    EXPECT_DOUBLE_EQ(c.Sets[0].D[2], 0);
    EXPECT_DOUBLE_EQ(c.Sets[0].D[4], 0);
    EXPECT_FALSE(c.Sets[0].Flagged);
    EXPECT_DOUBLE_EQ(c.Offset, 100);
    EXPECT_DOUBLE_EQ(c.Delay, 2000 - 100 + 100);  // tap 10000 of 0.01, plus G
}

TEST(ImrCalibration, InputsWithoutADelayFailWithAReasonAndKeepTheOffset) {
    const std::array<std::uint32_t, 10> steady = {0, 3, 3, 1380, 190'440, 0, 3, 3, 1380, 190'600};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        const char* What;
        std::uint32_t Quartz;
        double T1, T2;
        int Conversions;
        std::array<std::uint32_t, 10> Sums;
    };
    const TCase cases[] = {
        {"quartz 0", 0, 0, 2550, 10, steady},
        {"one conversion", 50'000'000, 0, 2550, 1, steady},
        {"no conversions", 50'000'000, 0, 2550, 0, steady},
        {"T1 not a number", 50'000'000, nan, 2550, 10, steady},
        {"T2 infinite", 50'000'000, 0, inf, 10, steady},
        {"equal times", 50'000'000, 2550, 2550, 10, steady},
        {"a delay below 0", 50'000'000, 0, 2550, 10, {0, 0, 0, 2550, 650'250, 0, 0, 0, 0, 90}},
    };
    for (const TCase& k : cases) {
        TImrCalibration c =
            EvaluateImrCalibration({k.Sums, k.Quartz, k.T1, k.T2, k.Conversions, 7});
        EXPECT_FALSE(c.Ok) << k.What;
        EXPECT_FALSE(c.Failure.isEmpty()) << k.What;
        EXPECT_EQ(c.Offset, 7) << k.What;
        EXPECT_EQ(c.Delay, 0) << k.What;
        EXPECT_TRUE(std::isfinite(c.QuartzPeriod) && std::isfinite(c.Step)) << k.What;
    }
}

}  // namespace
}  // namespace trelon::wizard
