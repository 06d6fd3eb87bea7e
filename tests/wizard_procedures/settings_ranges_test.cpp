// Procedure settings read from an old or damaged settings file: what a run may not take
// falls back to its default, value by value.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "settings_ranges.h"

namespace trelon::wizard {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SettingsRanges, StepSecondsAreWholeAndBounded) {
    struct {
        double Value;
        int Least;
        std::optional<int> Taken;
    } cases[] = {
        {60, 0, 60},
        {59.6, 0, 60},
        {0, 0, 0},
        {0, 1, std::nullopt},
        {-1, 0, std::nullopt},
        {kMaxStepSeconds, 0, kMaxStepSeconds},
        {kMaxStepSeconds + 1.0, 0, std::nullopt},
        {1e300, 0, std::nullopt},
        {kNan, 0, std::nullopt},
        {-kInf, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(StepSeconds(c.Value, c.Least), c.Taken);
    }
}

TEST(SettingsRanges, FlowSettingsFallBackValueByValue) {
    const TFlowSettings d;
    // Sound values are taken as they are.
    TFlowSettings s = SoundFlowSettings(5, 50, 500, 10, 30.4);
    EXPECT_EQ(s.Point1, 5);
    EXPECT_EQ(s.Point3, 500);
    EXPECT_EQ(s.CountStepSZ, 10);
    EXPECT_EQ(s.CountStepAvgRashod, 30);
    // One point no number: its default, the others kept, as long as they still increase.
    s = SoundFlowSettings(kNan, 50, 500, -3, 0);
    EXPECT_EQ(s.Point1, d.Point1);
    EXPECT_EQ(s.Point2, 50);
    EXPECT_EQ(s.CountStepSZ, d.CountStepSZ);
    EXPECT_EQ(s.CountStepAvgRashod, d.CountStepAvgRashod);
    // Points that do not increase take their defaults together.
    for (const auto& points :
         {std::array{30.0, 20.0, 130.0}, std::array{-5.0, 1.0, 2.0}, std::array{1.0, kInf, 2.0}}) {
        s = SoundFlowSettings(points[0], points[1], points[2], 1e12, kNan);
        EXPECT_EQ(s.Point1, d.Point1);
        EXPECT_EQ(s.Point2, d.Point2);
        EXPECT_EQ(s.Point3, d.Point3);
        EXPECT_EQ(s.CountStepSZ, d.CountStepSZ);
    }
}

TEST(SettingsRanges, VolumeSettingsFallBackValueByValue) {
    const TVolumeSettings d;
    TVolumeSettings s = SoundVolumeSettings(100, 2.5, 0);
    EXPECT_EQ(s.Rashod, 100);
    EXPECT_EQ(s.Objem, 2.5);
    EXPECT_EQ(s.CountStepSZ, 0);
    s = SoundVolumeSettings(-100, 0, 1e100);
    EXPECT_EQ(s.Rashod, d.Rashod);
    EXPECT_EQ(s.Objem, d.Objem);
    EXPECT_EQ(s.CountStepSZ, d.CountStepSZ);
    s = SoundVolumeSettings(kInf, kNan, -1);
    EXPECT_EQ(s.Rashod, d.Rashod);
    EXPECT_EQ(s.Objem, d.Objem);
    EXPECT_EQ(s.CountStepSZ, d.CountStepSZ);
}

}  // namespace
}  // namespace trelon::wizard
