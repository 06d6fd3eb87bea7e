// The operator's dialogs of the program: questions and messages as the main window's
// message boxes.
#pragma once

#include "operator_dialogs.h"

namespace trelon::wizard {

class TWidgetDialogs : public TOperatorDialogs {
  public:
    bool Ask(const QString& text) override;
    void Tell(const QString& text) override;
};

}  // namespace trelon::wizard
