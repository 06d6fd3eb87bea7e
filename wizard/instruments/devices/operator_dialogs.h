// What the procedures ask of the operator through the devices' callers: a Yes/No question
// and a message to acknowledge. The pages answer with dialogs; tests answer as they like.
#pragma once

#include <QString>

namespace trelon::wizard {

class TOperatorDialogs {
  public:
    virtual ~TOperatorDialogs() = default;
    // A Yes/No question; true for Yes.
    virtual bool Ask(const QString& text) = 0;
    // A message the operator closes.
    virtual void Tell(const QString& text) = 0;
};

}  // namespace trelon::wizard
