// The grid of the zero calibration as a table model over the run's record: per point (the
// columns "13" and "30") the simulated flow, the mean measured flow and the deviation dQ,
// as "0.###" or missing. Once the offset is computed, dQ is green where the point's mean
// corrected by the offset stays within 0.8 % of its simulated flow and red where not.
#pragma once

#include "record_grid_model.h"

namespace trelon::wizard {

struct TZeroCalibration;

class TZeroGridModel : public TRecordGridModel {
    Q_OBJECT
  public:
    enum TRow { rowSimulated, rowMean, rowDeviation, kRows };

    explicit TZeroGridModel(const TZeroCalibration& record, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const TZeroCalibration& record_;
};

}  // namespace trelon::wizard
