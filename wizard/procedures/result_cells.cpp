/*
 * Turns optional results into grid text and a verdict colour; a missing value shows the missing
 * mark and is coloured red.
 */
#include "result_cells.h"

#include "value_text.h"

namespace trelon::wizard {

QString ResultText(const std::optional<double>& value) {
    return value ? DecimalText(*value) : kMissingValue.toString();
}

QColor VerdictColour(const std::optional<double>& value, double limit, bool inclusive) {
    const bool pass = value && (inclusive ? *value <= limit : *value < limit);
    return pass ? QColor(Qt::darkGreen) : QColor(Qt::red);
}

}  // namespace trelon::wizard
