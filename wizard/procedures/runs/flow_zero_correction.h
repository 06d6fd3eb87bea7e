// The zero offset that the verification by flow rate finds from its first two points, and
// the correction of those points by it: the meter is corrected before the third point, so
// the first two are judged as the corrected meter would have measured them.
#pragma once

#include <optional>

#include "records.h"

namespace trelon::wizard {

class TOperatorLog;

// t, what the channel reads too much, from the first two points (the first weighing twice);
// none when either point has no averaged sample or no simulated flow, so that nothing is
// computed from values never measured.
std::optional<double> PointsZeroOffset(const TFlowPoint& first, const TFlowPoint& second);

// Moves the point's flows by -t and recomputes its flow errors. With a current output the
// expected current follows the corrected mean flow, and each of the measured, smallest and
// largest currents is replaced by the current expected for the flow it stands for, less t;
// the current errors are then computed afresh. number is the point's number for the log.
void CorrectByZeroOffset(TFlowPoint& point, int number, double offset,
                         const std::optional<TCurrentScale>& scale, bool currentUsed,
                         TOperatorLog& log);

}  // namespace trelon::wizard
