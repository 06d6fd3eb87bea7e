// TChartLegend: a chart's legend as widgets under it. Each series is one entry, its colour
// and its whole name, in rows of a few entries, so that no name is cut however many series
// the chart shows; an entry is shown while its series is.
#pragma once

#include <QWidget>

class QAbstractSeries;
class QGridLayout;

namespace trelon::wizard {

class TChartLegend : public QWidget {
  public:
    explicit TChartLegend(int columns, QWidget* parent = nullptr);

    // An entry for the series: a line of its pen's colour, or a box of its area's fill.
    void Add(QAbstractSeries* series);

  private:
    int columns_;
    int count_ = 0;
    QGridLayout* grid_;
};

}  // namespace trelon::wizard
