// Texts cut to the limits of short fixed-length fields: query descriptions, device names.
#pragma once

#include <QString>

namespace trelon::wizard {

// The text up to its first NUL character.
QString CutAtNul(const QString& text);
// At most count characters (a character outside the basic plane is never split).
QString LeftChars(const QString& text, int count);

}  // namespace trelon::wizard
