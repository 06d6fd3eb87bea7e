// The operator of a test: answers questions from a script (Yes when it runs out) and
// records every question and message; a self-closing message closes with OK unless the
// script of those says otherwise.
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
    bool Timed(const QString& caption, const QString& text, int) override {
        TimedMessages << caption + QStringLiteral(": ") + text;
        if (TimedAnswers.empty()) return true;
        const bool ok = TimedAnswers.front();
        TimedAnswers.pop_front();
        return ok;
    }
    void Beep() override { ++Beeps; }

    std::deque<bool> Answers;
    QStringList Questions;
    QStringList Messages;
    std::deque<bool> TimedAnswers;
    QStringList TimedMessages;
    int Beeps = 0;
};

}  // namespace trelon::wizard::test
