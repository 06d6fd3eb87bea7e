/*
 * Builds the results grid of the verification by volume from the run's current record. Each cell
 * takes its value from one column of the run through a switch on the row. The value is shown as
 * text by ResultText, and the four error rows are coloured by VerdictColour under the foreground
 * role. Shown decides first whether a cell has anything at all, using how many columns the run
 * displays and whether it uses a current output. The headers number the columns from one and
 * caption the rows.
 */
#include "volume_results_model.h"

#include <QColor>
#include <array>

#include "result_cells.h"
#include "volume_verification.h"

namespace trelon::wizard {

namespace {

constexpr int kColumns = 3;

// The captions must stay in the order of TRow, because headerData indexes this array by row. It is
// built once, on the first call.
const std::array<QString, TVolumeResultsModel::kRows>& RowCaptions() {
    static const std::array<QString, TVolumeResultsModel::kRows> kCaptions = {
        QStringLiteral("Q имитируемый"),       QStringLiteral("Q средний"),
        QStringLiteral("Q минимум"),           QStringLiteral("Q максимум"),
        QStringLiteral("Q погрешность"),       QStringLiteral("I расчетный"),
        QStringLiteral("I измереный"),         QStringLiteral("I погрешность"),
        QStringLiteral("V имитируемый"),       QStringLiteral("V измереный"),
        QStringLiteral("V погрешность"),       QStringLiteral("Импульсы расчетные"),
        QStringLiteral("Импульсы измеренные"), QStringLiteral("Импульсы погрешность")};
    return kCaptions;
}

// Pulse counts are whole numbers; converting them lets every row go through one optional<double>
// path. A missing count stays missing.
std::optional<double> Whole(const std::optional<qint64>& value) {
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

// Each row maps to one field of the column. The default branch serves rowPulseError, the last row,
// so a new row must get its own case.
std::optional<double> Value(const TVolumeColumn& c, int row) {
    using M = TVolumeResultsModel;
    switch (row) {
        case M::rowSimulatedFlow:
            return c.Simulated;
        case M::rowMeanFlow:
            return c.Flow.Mean();
        case M::rowMinimumFlow:
            return c.Flow.Minimum();
        case M::rowMaximumFlow:
            return c.Flow.Maximum();
        case M::rowFlowError:
            return c.FlowError;
        case M::rowExpectedCurrent:
            return c.ExpectedCurrent;
        case M::rowMeasuredCurrent:
            return c.MeasuredCurrent;
        case M::rowCurrentError:
            return c.CurrentError;
        case M::rowSimulatedVolume:
            return c.SimulatedVolume;
        case M::rowMeasuredVolume:
            return c.MeasuredVolume;
        case M::rowVolumeError:
            return c.VolumeError;
        case M::rowExpectedPulses:
            return Whole(c.ExpectedPulses);
        case M::rowCountedPulses:
            return Whole(c.CountedPulses);
        default:
            return c.PulseError;
    }
}

// This relies on the three current rows lying next to each other in TRow; reordering the enum
// changes which rows get hidden.
bool CurrentRow(int row) {
    return row >= TVolumeResultsModel::rowExpectedCurrent &&
           row <= TVolumeResultsModel::rowCurrentError;
}

}  // namespace

TVolumeResultsModel::TVolumeResultsModel(const TVolumeVerification& run, QObject* parent)
    : TRecordGridModel(kRows, kColumns, parent), run_(run) {}

// A column counts only below ColumnsShown. For example, ColumnsShown 2 leaves the third column
// empty. The current rows are blank unless the run uses current.
bool TVolumeResultsModel::Shown(const QModelIndex& index) const {
    return index.isValid() && index.column() < run_.Display().ColumnsShown &&
           (!CurrentRow(index.row()) || run_.Current().CurrentUsed);
}

// Shown is checked before any role, so a hidden cell gives neither text nor colour.
QVariant TVolumeResultsModel::data(const QModelIndex& index, int role) const {
    if (!Shown(index)) return {};
    const TVolumeRun& run = run_.Current();
    // The column index is safe to use here only because Shown has already bounded it by
    // ColumnsShown.
    const std::optional<double> value = Value(run.Columns[size_t(index.column())], index.row());
    if (role == Qt::DisplayRole) return ResultText(value);
    if (role != Qt::ForegroundRole) return {};
    // Green exactly when the value passes the verdict: a limit reached fails.
    switch (index.row()) {
        // The current error is judged against the run's own tolerance, while the flow, volume and
        // pulse errors share kFlowTolerance.
        case rowCurrentError:
            return VerdictColour(value, run.CurrentTolerance, false);
        case rowFlowError:
        case rowVolumeError:
        case rowPulseError:
            return VerdictColour(value, kFlowTolerance, false);
        default:
            return {};
    }
}

QVariant TVolumeResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Columns are numbered from one: section 0 shows "1".
    if (orientation == Qt::Horizontal) return QString::number(section + 1);
    return section >= 0 && section < kRows ? RowCaptions()[size_t(section)] : QVariant();
}

}  // namespace trelon::wizard
