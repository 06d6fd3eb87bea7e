// The operator of the tests against the whole rig: finds the window's controls by name,
// presses Next, answers every question with Yes, acknowledges every message and presses OK
// on every self-closing message as soon as it shows. What was asked and told is kept.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "main_form.h"
#include "message_box.h"

namespace trelon::wizard::test {

template <class T>
T* Control(QWidget& parent, const char* name) {
    T* control = parent.findChild<T*>(QString::fromLatin1(name));
    if (!control) ADD_FAILURE() << "no control " << name;
    return control;
}

inline void Next(TMainForm& form) {
    ASSERT_TRUE(form.NextEnabled()) << form.Hint().toStdString();
    Control<QPushButton>(form, "BtnNext")->click();
}

class TYesOperator {
  public:
    TYesOperator();
    ~TYesOperator();
    TYesOperator(const TYesOperator&) = delete;
    TYesOperator& operator=(const TYesOperator&) = delete;

    QStringList Asked, Told;
    QStringList Timed;  // the texts of the self-closing messages

  private:
    TQuestionHandler previousQuestions_;
    TMessageHandler previousMessages_;
    QTimer watch_;  // looks for a self-closing message, also during the program's waits
};

}  // namespace trelon::wizard::test
