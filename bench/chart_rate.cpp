// How much the live chart of the verification by flow rate costs the sampling: the run
// against the rig's model behind the in-process link (no line, so the loop runs as fast as
// the wizard's own code allows, the worst case for the chart), once without a chart, once
// with the chart hidden and once with it shown on the offscreen platform. Prints the flow
// samples per second of each as a Markdown table.
// Usage: trelon_chart_bench [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "context.h"
#include "flow_verification.h"
#include "port_link.h"
#include "recording_log.h"
#include "rig_modbus_link.h"
#include "sample_chart.h"
#include "scripted_dialogs.h"
#include "test_clock.h"

using namespace trelon;
using namespace trelon::wizard;

namespace {

enum class TChart { None, Hidden, Shown };

// One verification run; flow samples per wall-clock second.
double SamplesPerSecond(TChart mode) {
    rig::TRig rig{0};
    test::TTestClock clock;
    test::TRecordingLog log;
    auto* modbus = new test::TRigModbusLink(rig, clock);
    TPortLink port{modbus, log};
    TVerificationContext context{log, clock};
    modbus->SetConnected(true);
    for (int i = 0; i < 1000 && !port.IsOpen(); ++i) QCoreApplication::processEvents();
    context.Flowmeter().Bind(&port, 1);
    context.Simulator().Bind(&port, 3);
    context.CurrentMeter().Bind(&port, 4);
    context.Flowmeter().ReadSlots();
    context.SelectCurrentSource(kInternalSlots);
    clock.SetExchangeMs(10);

    test::TScriptedDialogs dialogs;
    TVerificationRecords records;
    TFlowVerification run{context, records, dialogs};
    run.SetSettings({13.0, 30.0, 130.0, 10, 300});
    std::unique_ptr<TSampleChart> chart;
    if (mode != TChart::None) {
        chart = std::make_unique<TSampleChart>();
        chart->resize(640, 400);
        if (mode == TChart::Shown) chart->show();
        chart->SetCurrentShown(true);
        TSampleChart* c = chart.get();
        QObject::connect(&run, &TFlowVerification::PointStarted,
                         [c](int, qint64 start, int settling, int total, double simulated) {
                             c->StartPoint(start, settling, total, simulated);
                         });
        QObject::connect(&run, &TFlowVerification::FlowShown, c, &TSampleChart::AddFlow);
        QObject::connect(&run, &TFlowVerification::CurrentShown, c, &TSampleChart::AddCurrent);
    }
    int samples = 0;
    QObject::connect(&run, &TFlowVerification::FlowShown, [&samples] { ++samples; });
    QElapsedTimer timer;
    timer.start();
    const bool ok = run.Run();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!ok) std::fprintf(stderr, "the run did not complete\n");
    if (chart && mode == TChart::Shown)
        std::fprintf(stderr, "chart repaints: %d in %.2f s\n", chart->Repaints(), seconds);
    return samples / seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> none, hidden, shown;
    for (int i = 0; i < runs; ++i) {  // interleaved, so a busy moment hits all three alike
        none.push_back(SamplesPerSecond(TChart::None));
        hidden.push_back(SamplesPerSecond(TChart::Hidden));
        shown.push_back(SamplesPerSecond(TChart::Shown));
    }
    const double base = Median(none);
    std::printf("| Chart | Flow samples/s (median of %d runs) | Of the rate without it |\n", runs);
    std::printf("|---|---|---|\n");
    std::printf("| none | %.0f | 100 %% |\n", base);
    std::printf("| hidden | %.0f | %.1f %% |\n", Median(hidden), 100 * Median(hidden) / base);
    std::printf("| shown | %.0f | %.1f %% |\n", Median(shown), 100 * Median(shown) / base);
    return 0;
}
