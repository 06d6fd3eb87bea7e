// The procedures' settings as read from the settings file: a file from an older program or
// a damaged one may hold any number there, and a run must not take a flow or volume that is
// no positive number, nor a time it cannot count down.
#pragma once

#include <optional>

#include "flow_point.h"
#include "volume_verification.h"

namespace trelon::wizard {

// The longest settling or measuring time taken, s.
inline constexpr int kMaxStepSeconds = 24 * 3600;

// A flow or volume: a finite number above 0.
bool PositiveFinite(double value);

// Whole seconds of a time written as a real; none when it is not a number or lies outside
// [least, kMaxStepSeconds].
std::optional<int> StepSeconds(double value, int least);

// Each value out of its range takes its default; points that do not increase take theirs
// together.
TFlowSettings SoundFlowSettings(double point1, double point2, double point3, double settling,
                                double measuring);
TVolumeSettings SoundVolumeSettings(double rashod, double objem, double settling);

}  // namespace trelon::wizard
