// The controls of one output in the pulse-outputs dialog, in one row of a grid: the check
// box "№n", the channel and direction choices, the maximum frequency, the level, the
// current limits, the conversion constant and the write button "<-".
#pragma once

#include <optional>

#include "outputs_channel_code.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace trelon::wizard {

struct TOutputRow;

class TOutputRowView {
  public:
    // Puts the row's controls into the grid's row.
    TOutputRowView(int output, QGridLayout& grid, int row, QWidget* parent);

    // The channel choices "Нет", "1" to the count; the choice made is kept where it can be.
    void SetChannelCount(int count);
    // A channel code no choice stands for shows "???" in red, with nothing chosen.
    void Show(const TOutputRow& row);
    // The channel and direction chosen; empty while one of them is not chosen.
    std::optional<TOutputChannel> Choice() const;

    QCheckBox* Pulse;
    QComboBox* Channel;
    QComboBox* Direction;
    QLineEdit* Frequency;
    QLineEdit* Level;
    QLineEdit* Limits;
    QLineEdit* Constant;
    QPushButton* Write;
};

// The column captions of the rows' grids.
void AddOutputHeader(QGridLayout& grid, QWidget* parent);

}  // namespace trelon::wizard
