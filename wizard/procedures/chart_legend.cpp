/*
 * Lays out one widget per added series in a grid, filling each row left to right with columns_
 * entries before starting the next row. Each entry's visibility follows its series. Swatch draws
 * the entry's colour sample.
 */
#include "chart_legend.h"

#include <QAreaSeries>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>

namespace trelon::wizard {

namespace {

constexpr int kSwatchWidth = 18, kSwatchHeight = 10;

QPixmap Swatch(QAbstractSeries* series) {
    QPixmap swatch(kSwatchWidth, kSwatchHeight);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    if (auto* area = qobject_cast<QAreaSeries*>(series)) {
        painter.fillRect(swatch.rect(), area->brush());
        painter.setPen(area->brush().color().darker(150));
        painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    } else if (auto* line = qobject_cast<QXYSeries*>(series)) {
        // A 3-pixel band centred on the swatch: with a height of 10 it covers rows 4 to 6. A
        // series of any other type gets a transparent swatch.
        painter.fillRect(0, kSwatchHeight / 2 - 1, kSwatchWidth, 3, line->pen().color());
    }
    return swatch;
}

}  // namespace

TChartLegend::TChartLegend(int columns, QWidget* parent)
    : QWidget(parent), columns_(columns), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(4, 0, 4, 4);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(2);
}

void TChartLegend::Add(QAbstractSeries* series) {
    auto* entry = new QWidget(this);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* swatch = new QLabel(entry);
    swatch->setPixmap(Swatch(series));
    auto* name = new QLabel(series->name(), entry);
    name->setObjectName(QStringLiteral("legendEntry"));
    row->addWidget(swatch);
    row->addWidget(name);
    row->addStretch(1);
    // With 3 columns, the fifth entry (count_ 4) goes to row 1, column 1.
    grid_->addWidget(entry, count_ / columns_, count_ % columns_);
    ++count_;
    entry->setVisible(series->isVisible());
    connect(series, &QAbstractSeries::visibleChanged, entry,
            [entry, series] { entry->setVisible(series->isVisible()); });
}

}  // namespace trelon::wizard
