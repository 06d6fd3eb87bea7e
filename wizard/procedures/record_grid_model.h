// TRecordGridModel: a results grid of a fixed size over a run's record, whose cells the
// run's changes make show again. Each grid says what a cell shows and how the rows and
// columns are headed.
#pragma once

#include <QAbstractTableModel>

namespace trelon::wizard {

class TRecordGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The record changed: every cell is shown again.
    void Refresh();

  protected:
    TRecordGridModel(int rows, int columns, QObject* parent);

  private:
    int rows_, columns_;
};

}  // namespace trelon::wizard
