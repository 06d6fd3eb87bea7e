// The results grid of the verification by volume as a table model over the run's columns:
// fourteen rows (flows, currents, volumes, pulses) by three columns. The flow, current,
// volume and pulse errors are green within their limits and red beyond them, as the
// foreground role; a column the run has not begun is empty, and so are the current rows
// of a run without a current output.
#pragma once

#include "record_grid_model.h"

namespace trelon::wizard {

class TVolumeVerification;

class TVolumeResultsModel : public TRecordGridModel {
    Q_OBJECT
  public:
    enum TRow {
        rowSimulatedFlow,
        rowMeanFlow,
        rowMinimumFlow,
        rowMaximumFlow,
        rowFlowError,
        rowExpectedCurrent,
        rowMeasuredCurrent,
        rowCurrentError,
        rowSimulatedVolume,
        rowMeasuredVolume,
        rowVolumeError,
        rowExpectedPulses,
        rowCountedPulses,
        rowPulseError,
        kRows
    };

    explicit TVolumeResultsModel(const TVolumeVerification& run, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    bool Shown(const QModelIndex& index) const;

    const TVolumeVerification& run_;
};

}  // namespace trelon::wizard
