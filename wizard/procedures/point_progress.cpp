/*
 * Progress bar that is visible only while a point has a positive maximum.
 */
#include "point_progress.h"

#include <algorithm>

namespace trelon::wizard {

TPointProgress::TPointProgress(QWidget* parent) : QProgressBar(parent) {
    setVisible(false);
}

void TPointProgress::Show(int position, int maximum) {
    setVisible(maximum > 0);
    // The range is at least 1, so a zero maximum never produces Qt's busy indicator.
    setRange(0, std::max(maximum, 1));
    setValue(position);
}

}  // namespace trelon::wizard
