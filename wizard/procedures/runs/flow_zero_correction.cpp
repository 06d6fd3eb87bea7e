/*
 * Computes the zero offset from the first two points and corrects a point by it: the point's flows
 * are shifted, its currents are re-expressed through the current scale, and its flow and current
 * errors are recomputed. PointsZeroOffset collects each point's simulated, smallest, largest and
 * mean flow and hands them to WeightedZeroOffset. CorrectByZeroOffset calls CorrectCurrents only
 * when a current output is used and a scale exists. The flow subtraction must come first, because
 * the expected current is built from the already shifted mean.
 */
#include "flow_zero_correction.h"

#include "flow_point.h"
#include "imr_simulator.h"
#include "operator_log.h"

namespace trelon::wizard {

namespace {

// The count check is what makes the minimum, maximum and mean dereferences below valid; a point
// without a simulated flow also gives none.
std::optional<TPointFlows> FlowsOf(const TFlowPoint& p) {
    if (!p.Simulated || p.Flow.Count() == 0) return std::nullopt;
    return TPointFlows{*p.Simulated, *p.Flow.Minimum(), *p.Flow.Maximum(), *p.Flow.Mean()};
}

// The current a measured current stands for once the meter is corrected by t.
std::optional<double> CorrectedCurrent(const TCurrentScale& scale, const std::optional<double>& I,
                                       double offset, const QString& name, TOperatorLog& log) {
    // A current never measured stays absent, and so does one the scale cannot turn into a flow.
    // For example, a current that reads as flow 10.0 with offset 0.2 becomes the expected current
    // for 9.8.
    if (!I) return std::nullopt;
    const std::optional<double> flow = FlowFromCurrent(scale, *I);
    if (!flow) return std::nullopt;
    log.AddLog(QStringLiteral("из тока ") + name + LogNumber(*I) +
               QStringLiteral(" ожидаем расход ") + LogNumber(*flow));
    return ExpectedCurrent(scale, *flow - offset);
}

void CorrectCurrents(TFlowPoint& p, int number, double offset, const TCurrentScale& scale,
                     TOperatorLog& log) {
    const std::optional<double> mean = p.Flow.Mean();
    // The mean here has already been moved by -t by the caller, and a point without samples gets
    // no expected current.
    p.ExpectedCurrent = mean ? ExpectedCurrent(scale, *mean) : std::nullopt;
    p.MeasuredCurrent =
        CorrectedCurrent(scale, p.MeasuredCurrent, offset, QStringLiteral("IZM"), log);
    p.MinimumCurrent =
        CorrectedCurrent(scale, p.MinimumCurrent, offset, QStringLiteral("IMin"), log);
    p.MaximumCurrent =
        CorrectedCurrent(scale, p.MaximumCurrent, offset, QStringLiteral("IMax"), log);
    // An error is computed only where both the expected and the corrected current exist, so a
    // missing current leaves its error absent rather than stale.
    const auto errorOf = [&](const std::optional<double>& I) -> std::optional<double> {
        if (!p.ExpectedCurrent || !I) return std::nullopt;
        return CurrentError(scale, *p.ExpectedCurrent, *I);
    };
    p.CurrentError = errorOf(p.MeasuredCurrent);
    p.MinimumCurrentError = errorOf(p.MinimumCurrent);
    p.MaximumCurrentError = errorOf(p.MaximumCurrent);
    // CurrentError is set only when both the measured and the expected current exist, and the
    // formatted log line relies on that.
    if (p.CurrentError)
        log.AddLog(QString::asprintf("посчитали IDelta %0.3f ( izm %0.3f imit %0.3f)",
                                     *p.CurrentError, *p.MeasuredCurrent, *p.ExpectedCurrent));
    if (p.MinimumCurrent)
        log.AddLog(QStringLiteral("imin:") + QString::number(number) + u'=' +
                   LogNumber(*p.MinimumCurrent));
}

}  // namespace

std::optional<double> PointsZeroOffset(const TFlowPoint& first, const TFlowPoint& second) {
    const std::optional<TPointFlows> a = FlowsOf(first), b = FlowsOf(second);
    if (!a || !b) return std::nullopt;
    return WeightedZeroOffset(*a, *b);
}

void CorrectByZeroOffset(TFlowPoint& point, int number, double offset,
                         const std::optional<TCurrentScale>& scale, bool currentUsed,
                         TOperatorLog& log) {
    // This has to come before CorrectCurrents, which reads the shifted mean.
    point.Flow.Subtract(offset);
    // Without a current output, the point's current fields are left as they were.
    if (currentUsed) {
        if (scale) {
            CorrectCurrents(point, number, offset, *scale, log);
        } else {
            // Without a scale no current could be expected: nothing is judged as computed.
            point.ExpectedCurrent.reset();
            point.CurrentError.reset();
            point.MinimumCurrentError.reset();
            point.MaximumCurrentError.reset();
        }
    }
    // Flow errors are recomputed in every case, from the shifted flows.
    RecomputeFlowErrors(point);
}

}  // namespace trelon::wizard
