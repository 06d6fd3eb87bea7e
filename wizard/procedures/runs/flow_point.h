// One point of the verification by flow rate while it is measured: the flow samples and
// the current samples it averages, the errors recomputed with every sample, and what the
// grid and the verdict take from it. Every value comes from this point's own samples; a
// value no sample gave stays missing.
#pragma once

#include <QtGlobal>
#include <optional>

#include "records.h"

namespace trelon::wizard {

class TOperatorLog;

// The settings of the verification by flow rate.
struct TFlowSettings {
    double Point1 = 13.0, Point2 = 30.0, Point3 = 130.0;  // m3/h
    int CountStepSZ = 60;         // settling, s ("Время выхода на режим, с")
    int CountStepAvgRashod = 60;  // measuring, s ("Время измерения, с")

    double Point(int index) const;  // index 0 to 2
    int TotalS() const { return CountStepSZ + CountStepAvgRashod; }
};

// The points must increase: Point1 < Point2 < Point3.
bool PointsIncrease(const TFlowSettings& settings);

// A fresh point for the flow asked for.
TFlowPoint StartedPoint(double flow);

// Counts an averaged flow sample into the point and recomputes its flow errors.
void AddFlowSample(TFlowPoint& point, qint64 timeMs, double flow);
// The mean-, maximum- and minimum-flow errors against the point's simulated flow.
void RecomputeFlowErrors(TFlowPoint& point);

// Counts an averaged current sample: the expected current for the last flow (kept as it was
// when it cannot be computed or is 0), the current error, the smallest and largest current
// and their errors. Leaves the log lines of the sample.
void AddCurrentSample(TFlowPoint& point, const std::optional<TCurrentScale>& scale, double lastFlow,
                      qint64 timeMs, double current, TOperatorLog& log);

// What the grid shows of the point: the largest flow error and the largest current error.
std::optional<double> PointFlowError(const TFlowPoint& point);
std::optional<double> PointCurrentError(const TFlowPoint& point);

// Whether the point's three flow errors are below the flow tolerance and, with a current
// output, its three current errors below the current tolerance; a missing value fails.
bool PointPassed(const TFlowPoint& point, bool currentUsed, double currentTolerance);

}  // namespace trelon::wizard
