/*
 * Rounds to three fixed decimals, then strips trailing zeros and a bare point, so 12.500 becomes
 * "12.5" and -0.0001 ends as "0".
 */
#include "value_text.h"

namespace trelon::wizard {

QString DecimalText(double value) {
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

}  // namespace trelon::wizard
