// Numbers as the instrument pages show them.
#pragma once

#include <QString>

namespace trelon::wizard {

// At most three decimals, none of them trailing zeros ("0.###"): "12.5", "0.03", "-0.5",
// "0", "1234567".
QString DecimalText(double value);

}  // namespace trelon::wizard
