// The operator of a test: answers questions from a script (Yes when it runs out) and
// records every question and message.
#pragma once

#include <QStringList>
#include <deque>

#include "operator_dialogs.h"

namespace trelon::wizard::test {

class TScriptedDialogs : public TOperatorDialogs {
  public:
    bool Ask(const QString& text) override {
        Questions << text;
        if (Answers.empty()) return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void Tell(const QString& text) override { Messages << text; }

    std::deque<bool> Answers;
    QStringList Questions;
    QStringList Messages;
};

}  // namespace trelon::wizard::test
