// A channel's report snapshot with known figures: channel 2 of an ОДКС-544 with a current
// output through the internal slots, a flow-rate run whose largest errors are one value,
// a tie and one against S = 1 (simulated 0), and a volume run with ties.
#pragma once

#include "report_data.h"

namespace trelon::wizard::test {

inline TFlowPoint ReportPoint(double simulated, std::initializer_list<double> flows,
                              double expected, double measured, double minimum, double maximum) {
    TFlowPoint point;
    point.Point = simulated;
    point.Simulated = simulated;
    for (double flow : flows) point.Flow.Add(flow);
    point.ExpectedCurrent = expected;
    point.MeasuredCurrent = measured;
    point.MinimumCurrent = minimum;
    point.MaximumCurrent = maximum;
    point.Samples = {{1000, TSample::TKind::Flow, *flows.begin()},
                     {1500, TSample::TKind::Current, measured}};
    return point;
}

inline TChannelReport SampleReport() {
    TChannelReport report;
    report.Made = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
    report.ProgramVersion = QStringLiteral("0.1.0-abc1234");
    report.Project = {QStringLiteral("Иванов И.И."), QStringLiteral("Стенд 2")};
    report.Current = {1, 0, 5, true, false};  // slots: the range is 4..20 whatever L, H hold
    report.CurrentSourceName = QStringLiteral("Внутренние слоты");
    report.Identity = {105123, 230457, QStringLiteral("544"), 77, QStringLiteral("Z-12"), 1, 4};
    report.Devices = {{QStringLiteral("flowmeter"), 1, true},
                      {QStringLiteral("simulator"), 3, true}};
    report.TimeScale = 20;

    TFlowRun flow;
    flow.Channel = 1;
    flow.CurrentUsed = true;
    flow.Scale = TCurrentScale{4, 20, 4, 20, false};
    flow.ZeroOffset = 0.1 + 0.2;  // no short decimal: the record must keep every digit
    flow.ZeroOffsetRead = -0.3;
    // Flow errors: mean 0.5, min 1, max 2 -> 2; currents against 12: 0.5, 0, 1 -> 1.
    flow.Points[0] = ReportPoint(10, {9.9, 10.2}, 12, 12.06, 12, 12.12);
    // Simulated 0 and expected 0: errors against 1 (98, 99, 97 -> 99; 0.5, 0, 1 -> 1).
    flow.Points[1] = ReportPoint(0, {0.01, 0.03}, 0, 1.005, 1.0, 1.01);
    // Ties: flow 0, 1, 1 -> two calls; current 1, 1, 0.5 -> two calls.
    flow.Points[2] = ReportPoint(100, {99, 101}, 10, 10.1, 9.9, 10.05);
    flow.Passed = false;
    report.Flow = flow;

    TVolumeRun volume;
    volume.Channel = 1;
    volume.CurrentUsed = true;
    volume.Accumulations = 3;
    const double volumeErrors[] = {0.2, 0.3, 0.3}, pulseErrors[] = {0.1, 0, 0.05},
                 currentErrors[] = {0.4, 0.1, 0.2};
    for (std::size_t k = 0; k < 3; ++k) {
        TVolumeColumn& c = volume.Columns[k];
        c.Simulated = 250;
        c.Flow.Add(250.5);
        c.MeasuredCurrent = 17.3 + double(k) / 3;
        c.SimulatedVolume = 10;
        c.MeasuredVolume = 10.02;
        c.CountedPulses = 10020 + qint64(k);
        c.ExpectedPulses = 10020;
        c.VolumeError = volumeErrors[k];
        c.PulseError = pulseErrors[k];
        c.FlowError = 0.2;
        c.CurrentError = currentErrors[k];
        c.DurationS = 144;
        c.Samples = {{2000, TSample::TKind::Volume, 10.02}, {2100, TSample::TKind::Pulses, 10020}};
    }
    volume.Passed = true;
    report.Volume = volume;
    return report;
}

}  // namespace trelon::wizard::test
