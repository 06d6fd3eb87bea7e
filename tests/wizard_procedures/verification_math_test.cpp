// The verification formulas on worked figures: each row states the case it guards.
#include <gtest/gtest.h>

#include <cmath>

#include "verification_math.h"

namespace trelon::wizard {
namespace {

constexpr std::array<int, 2> kSlot1Current{2, 0}, kSlot2Current{1, 2}, kNoCurrentSlot{1, 3};
// Calibration currents at 0, 4, 5, 20 mA, slot 1's and slot 2's alternating.
constexpr std::array<double, 8> kCalib{0.01, 0.02, 4.04, 3.96, 5.0, 5.0, 20.1, 19.9};

TEST(CurrentScale, SpanComesFromTheAdapterRangeOrTheCurrentSlotsCalibration) {
    const auto adapter = CurrentScale(0, 5, true, kNoCurrentSlot, kCalib);
    ASSERT_TRUE(adapter);
    EXPECT_DOUBLE_EQ(adapter->SpanLow, 0);
    EXPECT_DOUBLE_EQ(adapter->SpanHigh, 5);

    const auto slot1 = CurrentScale(4, 20, false, kSlot1Current, kCalib);
    ASSERT_TRUE(slot1);
    EXPECT_DOUBLE_EQ(slot1->SpanLow, 4.04);
    EXPECT_DOUBLE_EQ(slot1->SpanHigh, 20.1);

    const auto slot2 = CurrentScale(4, 20, false, kSlot2Current, kCalib);
    ASSERT_TRUE(slot2);
    EXPECT_DOUBLE_EQ(slot2->SpanLow, 3.96);
    EXPECT_DOUBLE_EQ(slot2->SpanHigh, 19.9);

    EXPECT_FALSE(CurrentScale(4, 20, false, kNoCurrentSlot, kCalib));
}

TEST(ExpectedCurrent, FormulaWithItsAbsoluteTermAndTheAdapterReduction) {
    struct Case {
        TCurrentScale Scale;
        double Flow;
        double Expected;
    } cases[] = {
        // Adapter: L + (H - L) * Q / 300.
        {{0, 5, 0, 5, true}, 150, 2.5},
        {{4, 20, 4, 20, true}, 300, 20},
        {{0, 20, 0, 20, true}, 30, 2},
        // A slot calibrated exactly: the same line.
        {{4, 20, 4, 20, false}, 75, 8},
        // Span 4.04..20.1: (16 / 16.06) * (4 + 16 * 130 / 300) + |(4 * 20.1 - 20 * 4.04) / 16.06|.
        {{4, 20, 4.04, 20.1, false}, 130, 16.0 / 16.06 * (4 + 16 * 130 / 300.0) + 0.4 / 16.06},
        // The absolute value turns a negative constant term positive.
        {{4, 20, 3.9, 19.0, false}, 0, 16 / 15.1 * 4 + std::fabs(4 * 19.0 - 20 * 3.9) / 15.1},
    };
    for (const auto& c : cases) {
        const auto e = ExpectedCurrent(c.Scale, c.Flow);
        ASSERT_TRUE(e);
        EXPECT_NEAR(*e, c.Expected, 1e-12) << c.Scale.SpanLow << ".." << c.Scale.SpanHigh;
    }
    EXPECT_FALSE(ExpectedCurrent({4, 20, 7, 7, false}, 13));
}

TEST(CurrentError, OverTheRangeForAnAdapterOverTheExpectedCurrentOtherwise) {
    EXPECT_NEAR(*CurrentError({0, 5, 0, 5, true}, 2.5, 2.51), 0.2, 1e-9);
    EXPECT_NEAR(*CurrentError({4, 20, 4, 20, false}, 8, 8.04), 0.5, 1e-9);
    EXPECT_NEAR(*CurrentError({4, 20, 4, 20, false}, 8, 7.96), 0.5, 1e-9);
    EXPECT_FALSE(CurrentError({4, 20, 4, 20, false}, 0, 1));
    EXPECT_FALSE(CurrentError({4, 4, 4, 4, true}, 4, 4));
    EXPECT_NEAR(*FlowFromCurrent({4, 20, 4, 20, false}, 12), 150, 1e-12);
    EXPECT_FALSE(FlowFromCurrent({4, 4, 4, 4, false}, 12));
}

TEST(FlowError, PercentOfTheSimulatedFlowAndNoneWithoutOne) {
    EXPECT_NEAR(*FlowError(13, 13.104), 0.8, 1e-9);
    EXPECT_NEAR(*FlowError(30, 29.7), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(*FlowError(130, 130), 0);
    EXPECT_FALSE(FlowError(0, 1));
}

TEST(ZeroOffset, WeightedRuleOfTheFlowRateVerification) {
    // A pure shift d at both points gives t = d.
    EXPECT_NEAR(WeightedZeroOffset({13, 13.05, 13.05, 13.05}, {30, 30.05, 30.05, 30.05}), 0.05,
                1e-12);
    // Point 1 weighs twice: deviations 0.09 (sum of three 0.03) and 0.3 (three 0.1).
    EXPECT_NEAR(WeightedZeroOffset({13, 13.02, 13.04, 13.03}, {30, 30.05, 30.15, 30.1}),
                (2 * 0.09 + 0.3) / 9, 1e-12);
}

TEST(ZeroOffset, PairRuleAndItsPlausibilityOfTheZeroCalibration) {
    // Equal deviations d give z = -d, and the check passes.
    EXPECT_DOUBLE_EQ(PairZeroOffset(0.1, 0.1), -0.1);
    EXPECT_TRUE(ZeroOffsetPlausible(13, 13.1, -0.1));
    EXPECT_TRUE(ZeroOffsetPlausible(30, 30.1, -0.1));
    // At 13 m3/h deviations differing by more than 0.208 fail there; 0.2 passes.
    const double z1 = PairZeroOffset(0.0, 0.21), z2 = PairZeroOffset(0.0, 0.2);
    EXPECT_FALSE(ZeroOffsetPlausible(13, 13.0, z1));
    EXPECT_TRUE(ZeroOffsetPlausible(13, 13.0, z2));
    // A reported flow of 0 fails instead of dividing by it.
    EXPECT_FALSE(ZeroOffsetPlausible(0, 0.1, -0.1));
}

TEST(Calibration, PointsWithinLessThanPointEightPercentOfNominal) {
    struct Case {
        std::array<double, 4> Measured;
        bool Plausible;
    } cases[] = {
        {{0.0, 4.0, 5.0, 20.0}, true},
        {{0.5, 4.02, 5.0, 20.0}, true},   // 0.5 % off; the 0 mA point is not judged
        {{0.0, 4.04, 5.0, 20.0}, false},  // 1 % off at 4 mA
        {{0.0, 4.0, 5.04, 20.0}, false},  // exactly 0.8 % is not less than 0.8 %
        {{0.0, 4.0, 5.0, 19.8}, false},
        {{0.0, 0.0, 0.0, 0.0}, false},  // no output connected
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibrationPlausible(c.Measured), c.Plausible)
            << c.Measured[1] << " " << c.Measured[2] << " " << c.Measured[3];
}

TEST(Verdict, AMissingValueFailsAndTheLargestNeedsAllValues) {
    EXPECT_EQ(Largest({0.1, 0.5, 0.3}), 0.5);
    EXPECT_FALSE(Largest({0.1, std::nullopt}));
    EXPECT_TRUE(Below(0.79, kFlowTolerance));
    EXPECT_FALSE(Below(0.8, kFlowTolerance));
    EXPECT_FALSE(Below(std::nullopt, kFlowTolerance));
    EXPECT_TRUE(AtMost(0.8, kFlowTolerance));
    EXPECT_FALSE(AtMost(std::nullopt, kFlowTolerance));
}

}  // namespace
}  // namespace trelon::wizard
