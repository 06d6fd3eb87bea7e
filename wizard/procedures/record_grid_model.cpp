/*
 * Base for fixed-size grids: it reports its dimensions and can announce that every cell changed,
 * while the subclasses supply the cells.
 */
#include "record_grid_model.h"

namespace trelon::wizard {

TRecordGridModel::TRecordGridModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(columns) {}

int TRecordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TRecordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

void TRecordGridModel::Refresh() {
    // A single signal covers the whole grid, from the top-left cell to the bottom-right one.
    emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

}  // namespace trelon::wizard
