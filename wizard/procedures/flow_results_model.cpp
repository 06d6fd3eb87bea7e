/*
 * Presents the run's three point records as a grid with a caption column and one column per point.
 * The view sees only shownRows_ rows, and the columns past shownPoints_ stay empty. Each setter
 * announces its change in its own way: the row count through a model reset, the cells through
 * dataChanged, and the header through headerDataChanged. Value picks a cell's number by row, and
 * data colours the two error rows against their tolerances.
 */
#include "flow_results_model.h"

#include "flow_point.h"
#include "result_cells.h"

namespace trelon::wizard {

namespace {

// Indexed by row, so the order must match the cases in Value: rows 0 to 4 are flow, rows 5 to 9
// are current.
const char16_t* const kRowCaptions[TFlowResultsModel::kAllRows] = {
    u"Q имитируемый", u"Q средний",   u"Q минимум",     u"Q максимум",     u"Q погрешность",
    u"I расчетный",   u"I измереный", u"I минимальный", u"I максимальный", u"I погрешность",
};

}  // namespace

QString PointHeaderText(double flow) {
    // Two decimals first: for example 12.5 becomes "12.50".
    QString text = QString::number(flow, 'f', 2);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) text.chop(1);
    // A small negative flow such as -0.001 formats as "-0.00" and is chopped to "-0", which is
    // shown as "0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

TFlowResultsModel::TFlowResultsModel(const TFlowRun& run, QObject* parent)
    : QAbstractTableModel(parent), run_(run) {}

void TFlowResultsModel::SetPoints(const std::array<double, 3>& points) {
    points_ = points;
    // Only sections 1 to 3 carry point flows; the cells themselves do not change.
    emit headerDataChanged(Qt::Horizontal, 1, 3);
}

void TFlowResultsModel::SetShownRows(int rows) {
    if (rows == shownRows_) return;
    // A reset is needed because the row count changes, and dataChanged cannot announce that to a
    // view.
    beginResetModel();
    shownRows_ = rows;
    endResetModel();
}

void TFlowResultsModel::SetShownPoints(int points) {
    if (points == shownPoints_) return;
    shownPoints_ = points;
    // The row count stays the same, so repainting columns 1 to 3 of the shown rows is enough.
    emit dataChanged(index(0, 1), index(shownRows_ - 1, 3));
}

void TFlowResultsModel::PointChanged(int point) {
    // Column 0 holds the captions, so any point outside 1 to 3 has no column to repaint.
    if (point < 1 || point > 3) return;
    emit dataChanged(index(0, point), index(shownRows_ - 1, point));
}

int TFlowResultsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: an item with a valid parent has no children.
    return parent.isValid() ? 0 : shownRows_;
}

int TFlowResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// Rows 0 to 9 map to fields of the point or to computed errors; any other row gives no value.
std::optional<double> TFlowResultsModel::Value(const TFlowPoint& p, int row) const {
    switch (row) {
        case 0:
            return p.Simulated;
        case 1:
            return p.Flow.Mean();
        case 2:
            return p.Flow.Minimum();
        case 3:
            return p.Flow.Maximum();
        case kFlowErrorRow:
            return PointFlowError(p);
        case 5:
            return p.ExpectedCurrent;
        case 6:
            return p.MeasuredCurrent;
        case 7:
            return p.MinimumCurrent;
        case 8:
            return p.MaximumCurrent;
        case kCurrentErrorRow:
            return PointCurrentError(p);
    }
    return std::nullopt;
}

QVariant TFlowResultsModel::data(const QModelIndex& index, int role) const {
    // Rows hidden by SetShownRows give nothing, even if a view still asks for them.
    if (!index.isValid() || index.row() >= shownRows_) return {};
    const int row = index.row(), column = index.column();
    // The caption column answers only the display role.
    if (column == 0)
        return role == Qt::DisplayRole ? QVariant(QString::fromUtf16(kRowCaptions[row]))
                                       : QVariant();
    // Current rows of a run without a current output, and points not begun, stay empty.
    if (column > shownPoints_ || (row >= kFlowRows && !run_.CurrentUsed)) return {};
    // Column 1 reads Points[0], column 2 reads Points[1], column 3 reads Points[2].
    const std::optional<double> value = Value(run_.Points[size_t(column - 1)], row);
    if (role == Qt::DisplayRole) return ResultText(value);
    // The flow error is judged against the fixed kFlowTolerance, while the current error below
    // uses the run's own CurrentTolerance.
    if (role == Qt::ForegroundRole && row == kFlowErrorRow)
        return VerdictColour(value, kFlowTolerance, false);
    if (role == Qt::ForegroundRole && row == kCurrentErrorRow)
        return VerdictColour(value, run_.CurrentTolerance, false);
    return {};
}

QVariant TFlowResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are named by column 0, so the vertical header stays blank.
    if (orientation == Qt::Vertical) return {};
    if (section == 0) return QStringLiteral("Точка");
    // Sections 1 to 3 read points_[0] to points_[2]; any later section is empty.
    return section <= 3 ? QVariant(PointHeaderText(points_[size_t(section - 1)])) : QVariant();
}

}  // namespace trelon::wizard
