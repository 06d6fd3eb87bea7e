// The operator's dialogs of the program: questions and messages as the main window's
// message boxes, the self-closing countdown message and the system's beep.
#pragma once

#include "operator_dialogs.h"

namespace trelon::wizard {

class TWidgetDialogs : public TOperatorDialogs {
  public:
    bool Ask(const QString& text) override;
    void Tell(const QString& text) override;
    bool Timed(const QString& caption, const QString& text, int seconds) override;
    void Beep() override;
};

}  // namespace trelon::wizard
