// What the procedures ask of the operator through the devices' callers: a Yes/No question
// a message to acknowledge, a message that closes itself, and a beep. The pages answer with
// dialogs; tests answer as they like.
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
    // A message that closes itself with OK after the seconds unless the operator stops its
    // countdown; true when it closed with OK.
    virtual bool Timed(const QString& caption, const QString& text, int seconds) = 0;
    // Calls the operator to the rig before a question.
    virtual void Beep() {}
};

}  // namespace trelon::wizard
