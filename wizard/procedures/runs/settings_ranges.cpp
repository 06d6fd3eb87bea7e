/*
 * Turns raw numbers from the settings file into settings a run can use. Each flow or volume passes
 * PositiveFinite and each time passes StepSeconds, or else takes the value of a
 * default-constructed settings struct; the three flow points are then checked together and
 * replaced together.
 */
#include "settings_ranges.h"

#include <cmath>

namespace trelon::wizard {

namespace {

double PositiveOr(double value, double fallback) {
    return PositiveFinite(value) ? value : fallback;
}

}  // namespace

bool PositiveFinite(double value) {
    return std::isfinite(value) && value > 0;
}

std::optional<int> StepSeconds(double value, int least) {
    if (!std::isfinite(value)) return std::nullopt;
    // Rounded before the range test, so with least 1 a value of 0.4 becomes 0 and is refused,
    // while 0.6 becomes 1 and is taken.
    const double whole = std::round(value);
    if (whole < least || whole > kMaxStepSeconds) return std::nullopt;
    return int(whole);
}

TFlowSettings SoundFlowSettings(double point1, double point2, double point3, double settling,
                                double measuring) {
    const TFlowSettings d;
    TFlowSettings s;
    s.Point1 = PositiveOr(point1, d.Point1);
    s.Point2 = PositiveOr(point2, d.Point2);
    s.Point3 = PositiveOr(point3, d.Point3);
    // Each point can be valid on its own while the three still fail to increase, so this check
    // runs after the single replacements.
    if (!PointsIncrease(s)) {
        s.Point1 = d.Point1;
        s.Point2 = d.Point2;
        s.Point3 = d.Point3;
    }
    s.CountStepSZ = StepSeconds(settling, 0).value_or(d.CountStepSZ);
    s.CountStepAvgRashod = StepSeconds(measuring, 1).value_or(d.CountStepAvgRashod);
    return s;
}

TVolumeSettings SoundVolumeSettings(double rashod, double objem, double settling) {
    const TVolumeSettings d;
    return {PositiveOr(rashod, d.Rashod), PositiveOr(objem, d.Objem),
            StepSeconds(settling, 0).value_or(d.CountStepSZ)};
}

}  // namespace trelon::wizard
