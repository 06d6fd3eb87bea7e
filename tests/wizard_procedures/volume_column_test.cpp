// The column of the verification by volume without devices: its sampling windows, the
// pulse error, and the values that cannot be computed, which stay missing with a log line
// and fail the column instead of dividing by zero.
#include <gtest/gtest.h>

#include "volume_column.h"

namespace trelon::wizard {
namespace {

// The window {20, 145} takes flows only while 20 < c < 143 (below the end less 2) and currents
// while 20 < c < 145, so 143 and 144 give a current but no flow.
TEST(VolumeColumn, SamplingWindowsAreOpenAtBothEnds) {
    const TVolumeWindow window{20, 145};
    struct TCase {
        int C;
        bool Flow, Current;
    };
    // Each boundary is checked from both sides: 20 and 21 at the start, then 142, 143, 144 and 145
    // at the end.
    const TCase cases[] = {{20, false, false}, {21, true, true},   {142, true, true},
                           {143, false, true}, {144, false, true}, {145, false, false}};
    for (const TCase& c : cases) {
        EXPECT_EQ(window.TakesFlow(c.C), c.Flow) << c.C;
        EXPECT_EQ(window.TakesCurrent(c.C), c.Current) << c.C;
    }
}

TEST(VolumeColumn, PulsesAreJudgedAgainstTheVolume) {
    TVolumeColumn column;
    // A pulse sample taken while no pulses are expected leaves the error missing. A volume of 0
    // expects 0 pulses, so the next pulse sample still has nothing to be judged against.
    AddPulseSample(column, 0, 0);  // no expected pulses yet: no error
    EXPECT_FALSE(column.PulseError);
    AddVolumeSample(column, 0.0, 0);  // expected 0: the error stays as it was
    AddPulseSample(column, 3, 0);
    EXPECT_FALSE(column.PulseError);

    // The volume 10.0025 makes 10002.5 expected pulses, which round half to even down to 10002.
    // The counted 10002.4 rounds the same way.
    AddVolumeSample(column, 10.0025, 1);  // 10002.5 pulses: to the even 10002
    EXPECT_EQ(column.ExpectedPulses, 10002);
    AddPulseSample(column, 10002.4, 1);
    EXPECT_EQ(column.CountedPulses, 10002);
    EXPECT_EQ(column.PulseError, 0.0);
    // 9902 counted against 10002 expected is 100 pulses off, 100 / 10002 × 100 ≈ 0.9998 %.
    AddPulseSample(column, 9902, 2);
    EXPECT_NEAR(*column.PulseError, 100.0 / 10002 * 100, 1e-9);
    // The minimum and maximum span every pulse sample, so they include the 0 of the first one.
    EXPECT_EQ(column.MinimumPulses, 0);
    EXPECT_EQ(column.MaximumPulses, 10002);
    // The six are the two volume samples and the four pulse samples.
    EXPECT_EQ(column.Samples.size(), 6u);  // every sample kept
}

TEST(VolumeColumn, WhatCannotBeComputedStaysMissingAndFails) {
    const TCurrentScale adapter{4, 20, 4, 20, true};
    struct TCase {
        const char* Name;
        double Simulated;
        quint32 ElapsedMs;
        bool Current;
        QStringList Lines;
    };
    // A simulated flow of 0 breaks the flow error and the volume error. An elapsed time of 0
    // breaks only the volume error. A missing current sample breaks the current error. The column
    // passes only when no line is logged.
    const TCase cases[] = {
        {"all computed", 250, 144000, true, {}},
        {"simulated flow 0",
         0,
         144000,
         true,
         {QStringLiteral("Имитируемый расход 0: погрешность расхода не вычислена"),
          QStringLiteral("Имитируемый объем 0: погрешность объема не вычислена")}},
        {"simulated volume 0",
         250,
         0,
         true,
         {QStringLiteral("Имитируемый объем 0: погрешность объема не вычислена")}},
        {"no current sample",
         250,
         144000,
         false,
         {QStringLiteral("Погрешность тока не вычислена")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVolumeColumn column;
        column.Simulated = c.Simulated;
        AddFlowSample(column, 250.5, 0);
        AddVolumeSample(column, 10.02, 0);
        AddPulseSample(column, 10020, 0);
        AddSimulationTime(column, c.ElapsedMs);
        if (c.Current) AddCurrentSample(column, adapter, 250.5, 17.36, 0);
        EXPECT_EQ(FinishColumn(column, true, adapter), c.Lines);
        EXPECT_EQ(ColumnPassed(column, true, kCurrentTolerance), c.Lines.isEmpty());
    }
}

TEST(VolumeColumn, ACurrentWithoutALastFlowHasNoExpectedCurrent) {
    const TCurrentScale adapter{4, 20, 4, 20, true};
    TVolumeColumn column;
    // The sample without a flow still counts toward the current's minimum and maximum. Only the
    // sample with a flow of 150 yields the expected current.
    AddCurrentSample(column, adapter, std::nullopt, 12, 0);
    AddCurrentSample(column, adapter, 150, 12.1, 0);
    EXPECT_EQ(column.MinimumCurrent, 12);
    EXPECT_EQ(column.MaximumCurrent, 12.1);
    EXPECT_DOUBLE_EQ(*column.ExpectedCurrent, 12);  // 4 + 16 × 150 / 300
    // The measured 12.1 against the expected 12 is 0.1 off, taken over the span of 16: 0.625 %.
    EXPECT_NEAR(*column.CurrentError, 0.1 / 16 * 100, 1e-9);
}

}  // namespace
}  // namespace trelon::wizard
