/*
 * Keeps the chart's samples in flow_, current_ and expected_ as seconds since startMs_. Every
 * change goes through Changed, which marks the chart dirty and starts the single-shot timer only
 * when it is idle, so a burst of samples leads to one Refresh at most 250 ms later. Refresh draws
 * only while the chart is visible, and showEvent catches up on a dirty chart. Curves longer than
 * kDrawnPoints are thinned by keeping each bucket's lowest and highest sample. The flow axis is
 * sized from the tolerance band and the samples, and the current axis from the measured and
 * expected currents.
 */
#include "sample_chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "chart_legend.h"
#include "verification_math.h"

namespace trelon::wizard {

namespace {

QLineSeries* Line(const QString& name, const QColor& colour, qreal width) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(width);
    series->setPen(pen);
    return series;
}

// A band between two horizontal levels over [x0, x1].
QAreaSeries* Band(const QString& name, const QColor& fill) {
    auto* area = new QAreaSeries(new QLineSeries, new QLineSeries);
    area->setName(name);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    return area;
}

// At most about maxPoints of a long trace, as a chart a few hundred pixels wide can show
// them: each bucket of samples keeps its lowest and its highest, in time order, so spikes
// stay visible.
QList<QPointF> Thinned(const QList<QPointF>& points, int maxPoints) {
    if (points.size() <= maxPoints) return points;
    // Ceiling division keeps the bucket count at or below maxPoints / 2. For example, 2500 points
    // and 1000 allowed give buckets of (2500 + 499) / 500 = 5, so 500 buckets yield at most 1000
    // points.
    const qsizetype bucket = (points.size() + maxPoints / 2 - 1) / (maxPoints / 2);
    QList<QPointF> thinned;
    thinned.reserve(maxPoints + 2);
    for (qsizetype begin = 0; begin < points.size(); begin += bucket) {
        const auto first = points.begin() + begin;
        const auto last = points.begin() + std::min(begin + bucket, points.size());
        const auto [low, high] = std::minmax_element(
            first, last, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // The iterators are compared, not the values, so whichever extreme came first in time is
        // appended first.
        thinned.append(low < high ? *low : *high);
        // A flat bucket or a single-sample bucket has the same element as its minimum and maximum,
        // and contributes one point.
        if (low != high) thinned.append(low < high ? *high : *low);
    }
    return thinned;
}

void SetBand(QAreaSeries* area, double x0, double x1, double low, double high) {
    // Each level is two points, so the area is a rectangle from x0 to x1.
    area->upperSeries()->replace({{x0, high}, {x1, high}});
    area->lowerSeries()->replace({{x0, low}, {x1, low}});
}

}  // namespace

TSampleChart::TSampleChart(QWidget* parent) : QWidget(parent) {
    repaint_ = new QTimer(this);
    repaint_->setSingleShot(true);
    repaint_->setInterval(kRepaintMs);
    connect(repaint_, &QTimer::timeout, this, &TSampleChart::Refresh);
    Build();
}

void TSampleChart::Build() {
    chart_ = new QChart;
    // The chart's own legend cuts the names when they do not fit in one row.
    chart_->legend()->hide();
    settling_ = Band(QStringLiteral("выход на режим"), QColor(128, 128, 128, 50));
    band_ = Band(QStringLiteral("±0,8 %"), QColor(0, 160, 0, 45));
    simulatedSeries_ = Line(QStringLiteral("Q имитируемый"), Qt::darkGreen, 1.5);
    flowSeries_ = Line(QStringLiteral("Q расходомера"), Qt::blue, 1.5);
    expectedSeries_ = Line(QStringLiteral("I расчетный"), QColor(200, 120, 0), 1.0);
    currentSeries_ = Line(QStringLiteral("I измеренный"), Qt::red, 1.0);
    time_ = new QValueAxis;
    time_->setTitleText(QStringLiteral("с"));
    flowAxis_ = new QValueAxis;
    flowAxis_->setTitleText(QStringLiteral("м3/ч"));
    currentAxis_ = new QValueAxis;
    currentAxis_->setTitleText(QStringLiteral("мА"));
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(flowAxis_, Qt::AlignLeft);
    chart_->addAxis(currentAxis_, Qt::AlignRight);
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{
             settling_, band_, simulatedSeries_, flowSeries_, expectedSeries_, currentSeries_}) {
        chart_->addSeries(s);
        s->attachAxis(time_);
    }
    for (QAbstractSeries* s :
         std::initializer_list<QAbstractSeries*>{settling_, band_, simulatedSeries_, flowSeries_})
        s->attachAxis(flowAxis_);
    expectedSeries_->attachAxis(currentAxis_);
    currentSeries_->attachAxis(currentAxis_);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setObjectName(QStringLiteral("chartView"));
    auto* legend = new TChartLegend(3, this);
    legend->setObjectName(QStringLiteral("chartLegend"));
    // The legend is filled after all six series are added, so it lists every one of them.
    for (QAbstractSeries* s : chart_->series()) legend->Add(s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(legend);
    // The current curves start hidden until a run enables them.
    SetCurrentShown(false);
}

void TSampleChart::StartPoint(qint64 startMs, int settlingS, int totalS, double simulatedFlow) {
    startMs_ = startMs;
    settlingS_ = settlingS;
    // At least 1 s, so the time axis never gets an empty range.
    totalS_ = std::max(totalS, 1);
    simulated_ = simulatedFlow;
    flow_.clear();
    current_.clear();
    expected_.clear();
    Changed();
}

void TSampleChart::SetSimulatedFlow(double flow) {
    simulated_ = flow;
    Changed();
}

void TSampleChart::AddFlow(qint64 timeMs, double flow) {
    flow_.append({Seconds(timeMs), flow});
    Changed();
}

void TSampleChart::AddCurrent(qint64 timeMs, double measured, std::optional<double> expected) {
    current_.append({Seconds(timeMs), measured});
    // An unknown expected current adds nothing, so the expected curve can have fewer points than
    // the measured one.
    if (expected) expected_.append({Seconds(timeMs), *expected});
    Changed();
}

void TSampleChart::SetCurrentShown(bool shown) {
    currentShown_ = shown;
    currentSeries_->setVisible(shown);
    expectedSeries_->setVisible(shown);
    currentAxis_->setVisible(shown);
    Changed();
}

void TSampleChart::Changed() {
    dirty_ = true;
    // An active timer is not restarted, so a steady stream of samples cannot postpone the repaint
    // indefinitely.
    if (!repaint_->isActive()) repaint_->start();
}

void TSampleChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) Refresh();
}

void TSampleChart::Refresh() {
    // Refresh can also be called directly, and a pending timeout would otherwise draw a second
    // time.
    repaint_->stop();
    // dirty_ stays set, and showEvent draws then.
    if (!isVisible()) return;  // drawn when shown again
    dirty_ = false;
    ++repaints_;
    time_->setRange(0, totalS_);
    flowSeries_->replace(Thinned(flow_, kDrawnPoints));
    simulatedSeries_->replace({{0, simulated_}, {double(totalS_), simulated_}});
    DrawFlowAxis();
    // Hidden current curves are not redrawn, but their samples are still collected.
    // SetCurrentShown marks the chart dirty, so they are drawn once they are shown.
    if (currentShown_) {
        currentSeries_->replace(Thinned(current_, kDrawnPoints));
        expectedSeries_->replace(Thinned(expected_, kDrawnPoints));
        DrawCurrentAxis();
    }
}

// The flow axis holds the band and every sample; the settling part is shaded over it.
void TSampleChart::DrawFlowAxis() {
    // For example, a simulated 250 m3/h with a 0.8 % tolerance gives a half band of 2, so the axis
    // spans at least 246..254 before the margin.
    const double half = std::abs(simulated_) * kFlowTolerance / 100.0;
    double low = simulated_ - 2 * half, high = simulated_ + 2 * half;
    for (const QPointF& p : flow_) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    // When every sample equals a simulated 0, low and high coincide; a width of 1 keeps the axis
    // range valid.
    if (high - low < 1e-9) high = low + 1;
    // A 5 % margin on each side keeps the extreme samples off the chart's edges.
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    flowAxis_->setRange(low, high);
    SetBand(band_, 0, totalS_, simulated_ - half, simulated_ + half);
    // The settling shade spans the whole axis height over the first settlingS_ seconds.
    SetBand(settling_, 0, settlingS_, low, high);
}

void TSampleChart::DrawCurrentAxis() {
    double low = 0, high = 0;
    bool any = false;
    for (const QList<QPointF>* list : {&current_, &expected_})
        for (const QPointF& p : *list) {
            // The first sample seeds both low and high; later ones widen them.
            low = any ? std::min(low, p.y()) : p.y();
            high = any ? std::max(high, p.y()) : p.y();
            any = true;
        }
    // With no samples the axis shows 11.5..12.5 mA. A nearly flat trace gets a 1 mA window centred
    // on its middle.
    if (!any || high - low < 0.01) {
        const double middle = any ? (low + high) / 2 : 12;
        low = middle - 0.5;
        high = middle + 0.5;
    }
    currentAxis_->setRange(low, high);
}

}  // namespace trelon::wizard
