// TSampleChart: the live chart of a measuring point. It draws the flow the flowmeter
// reports against the seconds since the point's start, the simulated flow with the band of
// the flow tolerance around it and the settling part shaded, and, when a current output
// takes part, the measured current against the current expected for the flow. Samples are
// collected as they come and drawn at most a few times a second (and not while the chart
// is hidden), so drawing never holds up the sampling.
#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>
#include <optional>

class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;

namespace trelon::wizard {

class TSampleChart : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRepaintMs = 250;
    static constexpr int kDrawnPoints = 1000;  // per curve; longer traces are thinned

    explicit TSampleChart(QWidget* parent = nullptr);

    // A new point: the samples of the previous one are dropped. Times are device-clock ms.
    void StartPoint(qint64 startMs, int settlingS, int totalS, double simulatedFlow);
    void SetSimulatedFlow(double flow);
    void AddFlow(qint64 timeMs, double flow);
    void AddCurrent(qint64 timeMs, double measured, std::optional<double> expected);
    // Whether the current curves and their axis are shown.
    void SetCurrentShown(bool shown);
    // Draws what has been collected now, not at the next repaint.
    void Refresh();

    // What the chart holds, for tests.
    const QList<QPointF>& FlowPoints() const { return flow_; }
    int Repaints() const { return repaints_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Build();
    void Changed();
    double Seconds(qint64 timeMs) const { return double(timeMs - startMs_) / 1000.0; }
    void DrawFlowAxis();
    void DrawCurrentAxis();

    QChart* chart_;
    QChartView* view_;
    QValueAxis* time_;
    QValueAxis* flowAxis_;
    QValueAxis* currentAxis_;
    QLineSeries* flowSeries_;
    QLineSeries* simulatedSeries_;
    QAreaSeries* band_;
    QAreaSeries* settling_;
    QLineSeries* currentSeries_;
    QLineSeries* expectedSeries_;
    QTimer* repaint_;

    qint64 startMs_ = 0;
    int settlingS_ = 0, totalS_ = 1;
    double simulated_ = 0;
    bool currentShown_ = false;
    QList<QPointF> flow_, current_, expected_;
    bool dirty_ = false;
    int repaints_ = 0;
};

}  // namespace trelon::wizard
