// The note an accelerated run (time scale K ≠ 1) carries wherever it could pass for a real
// verification: the window, every protocol and every record.
#pragma once

#include <QString>

namespace trelon::wizard {

// "Ускоренный прогон ×K — не для поверки"; empty at time scale 1.
QString RunNote(double timeScale);

}  // namespace trelon::wizard
