/*
 * Returns an empty note at time scale exactly 1 and the warning text at any other scale.
 */
#include "run_note.h"

namespace trelon::wizard {

QString RunNote(double timeScale) {
    if (timeScale == 1.0) return {};
    return QStringLiteral("Ускоренный прогон ×%1 — не для поверки").arg(timeScale);
}

}  // namespace trelon::wizard
