// How the result grids of the procedures show their values: numbers as "0.###", a value a
// run could not compute as missing, and a judged value green within its limit and red
// beyond it (a missing value fails and is red too). The grids' table models use these for
// their display and foreground roles.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

namespace trelon::wizard {

// The text of a value that was never computed.
inline constexpr QStringView kMissingValue = u"—";

QString ResultText(const std::optional<double>& value);
// Green when the value is below the limit (or, inclusive, at most the limit), red otherwise.
QColor VerdictColour(const std::optional<double>& value, double limit, bool inclusive);

}  // namespace trelon::wizard
