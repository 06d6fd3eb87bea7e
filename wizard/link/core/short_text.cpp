/*
 * Cuts texts to short field limits, either at the first NUL or after a count of code points.
 */
#include "short_text.h"

namespace trelon::wizard {

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString LeftChars(const QString& text, int count) {
    qsizetype pos = 0;
    for (int n = 0; n < count && pos < text.size(); ++n)
        pos += (text[pos].isHighSurrogate() && pos + 1 < text.size()) ? 2 : 1;
    return text.left(pos);
}

}  // namespace trelon::wizard
