// The results grid of the verification by flow rate as a table model over the run's point
// records: column 0 names the rows, columns 1 to 3 are the points. While a run measures,
// only the simulated flow is shown; afterwards the flow rows, and with a current output the
// current rows too. The errors are green within their tolerance and red beyond it (or when
// missing).
#pragma once

#include <QAbstractTableModel>
#include <array>

#include "records.h"

namespace trelon::wizard {

class TFlowResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kFlowRows = 5, kAllRows = 10;
    static constexpr int kFlowErrorRow = 4, kCurrentErrorRow = 9;

    explicit TFlowResultsModel(const TFlowRun& run, QObject* parent = nullptr);

    // The flows of the points, for the header.
    void SetPoints(const std::array<double, 3>& points);
    // How many rows are shown: 1 while measuring, 5 or 10 afterwards.
    void SetShownRows(int rows);
    // The points whose columns show values (those a run has begun); the others are empty.
    void SetShownPoints(int points);
    // The record of point 1 to 3 changed.
    void PointChanged(int point);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::optional<double> Value(const TFlowPoint& point, int row) const;

    const TFlowRun& run_;
    std::array<double, 3> points_{};
    int shownRows_ = kFlowRows;
    int shownPoints_ = 0;
};

// A point's flow as the header shows it: "0.##".
QString PointHeaderText(double flow);

}  // namespace trelon::wizard
