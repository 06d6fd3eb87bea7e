// The progress bar of a procedure's point: it follows the run's ProgressChanged and is
// hidden while no point is measured (maximum 0).
#pragma once

#include <QProgressBar>

namespace trelon::wizard {

class TPointProgress : public QProgressBar {
    Q_OBJECT
  public:
    explicit TPointProgress(QWidget* parent = nullptr);
    void Show(int position, int maximum);
};

}  // namespace trelon::wizard
