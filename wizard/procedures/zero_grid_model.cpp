/*
 * Shows the zero calibration record as a grid with one column per zero point and three rows. Each
 * row reads its own two-point array of the record. Once an offset exists, only the dQ row gets a
 * colour, which is judged from the simulated flow and the offset-corrected mean.
 */
#include "zero_grid_model.h"

#include "records.h"
#include "result_cells.h"
#include "zero_calibration.h"

namespace trelon::wizard {

TZeroGridModel::TZeroGridModel(const TZeroCalibration& record, QObject* parent)
    : TRecordGridModel(kRows, int(kZeroPoints.size()), parent), record_(record) {}

QVariant TZeroGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= kRows || index.column() >= columnCount()) return {};
    const size_t point = size_t(index.column());
    if (role == Qt::DisplayRole) {
        // These pointers are in TRow order, so the row number selects the record's array and the
        // column selects the point within it.
        const std::array<const std::array<std::optional<double>, 2>*, kRows> rows{
            &record_.Simulated, &record_.Mean, &record_.Deviation};
        return ResultText((*rows[size_t(index.row())])[point]);
    }
    // The error is recomputed from simulated and mean plus offset rather than read from Deviation.
    // For example, simulated 13, mean 12.9 and offset 0.05 give FlowError(13, 12.95).
    if (role == Qt::ForegroundRole && index.row() == rowDeviation && record_.Offset) {
        const std::optional<double> simulated = record_.Simulated[point];
        const std::optional<double> mean = record_.Mean[point];
        // If either the simulated flow or the mean is missing, the error is empty.
        const std::optional<double> error =
            simulated && mean ? FlowError(*simulated, *mean + *record_.Offset) : std::nullopt;
        return VerdictColour(error, kFlowTolerance, true);
    }
    return {};
}

QVariant TZeroGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The column header is the point's value from kZeroPoints.
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount()
                   ? QVariant(QString::number(kZeroPoints[size_t(section)]))
                   : QVariant();
    static const QString rows[kRows] = {QStringLiteral("Имитируемый"),
                                        QStringLiteral("Измереный (ср.)"), QStringLiteral("dQ")};
    return section >= 0 && section < kRows ? QVariant(rows[section]) : QVariant();
}

}  // namespace trelon::wizard
