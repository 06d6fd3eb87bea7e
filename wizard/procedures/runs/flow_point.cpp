/*
 * Keeps the running state of one flow-rate point. Flow samples update the flow statistics and the
 * three flow errors against the simulated flow. Current samples update the measured, expected,
 * smallest and largest currents and their errors. The grid values and the verdict are read from
 * those fields. The errors are recomputed in full after each sample.
 */
#include "flow_point.h"

#include "imr_simulator.h"
#include "operator_log.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

QString LogValue(const std::optional<double>& value) {
    // A missing value is logged as a dash.
    return value ? LogNumber(*value) : QStringLiteral("—");
}

// Missing when either the simulated flow or the flow statistic is missing.
std::optional<double> ErrorOf(const std::optional<double>& simulated,
                              const std::optional<double>& value) {
    if (!simulated || !value) return std::nullopt;
    return FlowError(*simulated, *value);
}

}  // namespace

double TFlowSettings::Point(int index) const {
    // Any index other than 0 or 1 gives Point3.
    return index == 0 ? Point1 : index == 1 ? Point2 : Point3;
}

bool PointsIncrease(const TFlowSettings& s) {
    // With the defaults 13, 30, 130 all three hold; 13, 130, 30 fails at Point2 < Point3.
    return s.Point1 < s.Point2 && s.Point1 < s.Point3 && s.Point2 < s.Point3;
}

TFlowPoint StartedPoint(double flow) {
    TFlowPoint point;
    point.Point = flow;
    return point;
}

void AddFlowSample(TFlowPoint& point, qint64 timeMs, double flow) {
    point.Flow.Add(flow);
    point.Samples.push_back({timeMs, TSample::TKind::Flow, flow});
    // Recomputed after every sample so the three errors always match all the samples counted so
    // far.
    RecomputeFlowErrors(point);
}

void RecomputeFlowErrors(TFlowPoint& point) {
    point.MeanError = ErrorOf(point.Simulated, point.Flow.Mean());
    point.MaximumError = ErrorOf(point.Simulated, point.Flow.Maximum());
    point.MinimumError = ErrorOf(point.Simulated, point.Flow.Minimum());
}

void AddCurrentSample(TFlowPoint& point, const std::optional<TCurrentScale>& scale, double lastFlow,
                      qint64 timeMs, double current, TOperatorLog& log) {
    log.AddLog(QStringLiteral("учтенный ток ") + LogNumber(current));
    point.MeasuredCurrent = current;
    point.Samples.push_back({timeMs, TSample::TKind::Current, current});
    if (scale) {
        const std::optional<double> expected = ExpectedCurrent(*scale, lastFlow);
        // A missing or zero expected current leaves the previous expected current and error in
        // place.
        if (expected && *expected != 0) {
            log.AddLog(QStringLiteral("из расхода ") + LogNumber(lastFlow) +
                       QStringLiteral(" ожидаем ток ") + LogNumber(*expected));
            point.ExpectedCurrent = expected;
            point.CurrentError = CurrentError(*scale, *expected, current);
        }
    }
    log.AddLog(QStringLiteral("IDelta= ") +
               (point.CurrentError ? DecimalText(*point.CurrentError) : QStringLiteral("—")));
    // The first sample sets both extremes; later samples only widen them.
    if (!point.MinimumCurrent || *point.MinimumCurrent > current) point.MinimumCurrent = current;
    if (!point.MaximumCurrent || !(*point.MaximumCurrent >= current))
        point.MaximumCurrent = current;
    log.AddLog(QStringLiteral("min=") + LogValue(point.MinimumCurrent) + QStringLiteral(";  max=") +
               LogValue(point.MaximumCurrent));
    // The extremes are judged against the point's expected current, which may come from an earlier
    // sample.
    const auto errorOf = [&](const std::optional<double>& value) -> std::optional<double> {
        if (!scale || !point.ExpectedCurrent || !value) return std::nullopt;
        return CurrentError(*scale, *point.ExpectedCurrent, *value);
    };
    point.MinimumCurrentError = errorOf(point.MinimumCurrent);
    point.MaximumCurrentError = errorOf(point.MaximumCurrent);
    // The log line appears when either extreme error is missing, for whatever reason.
    if (!point.MinimumCurrentError || !point.MaximumCurrentError)
        log.AddLog(QStringLiteral("tokslot:деление на ноль!"));
    else
        log.AddLog(QStringLiteral("IDeltaMin=") + LogNumber(*point.MinimumCurrentError) +
                   QStringLiteral(";  IDeltaMax=") + LogNumber(*point.MaximumCurrentError));
}

std::optional<double> PointFlowError(const TFlowPoint& p) {
    // The largest of the three flow errors, as the grid shows it.
    return Largest({p.MeanError, p.MaximumError, p.MinimumError});
}

std::optional<double> PointCurrentError(const TFlowPoint& p) {
    return Largest({p.CurrentError, p.MaximumCurrentError, p.MinimumCurrentError});
}

bool PointPassed(const TFlowPoint& p, bool currentUsed, double currentTolerance) {
    const bool flow = Below(p.MeanError, kFlowTolerance) && Below(p.MaximumError, kFlowTolerance) &&
                      Below(p.MinimumError, kFlowTolerance);
    // Without a current output the current errors are not looked at, so their missing values
    // cannot fail the point.
    if (!currentUsed) return flow;
    return flow && Below(p.CurrentError, currentTolerance) &&
           Below(p.MinimumCurrentError, currentTolerance) &&
           Below(p.MaximumCurrentError, currentTolerance);
}

}  // namespace trelon::wizard
