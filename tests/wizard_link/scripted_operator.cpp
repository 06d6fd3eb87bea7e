#include "scripted_operator.h"

#include <QApplication>
#include <QLabel>

#include "timer_form.h"

namespace trelon::wizard::test {

TYesOperator::TYesOperator() {
    previousQuestions_ = SetQuestionHandler([this](QWidget*, const QString& text) {
        Asked << text;
        return true;
    });
    previousMessages_ = SetMessageHandler([this](QWidget*, const QString& text) { Told << text; });
    // A person reads the message and presses OK; the countdown would close it as well, but a
    // change of focus on a busy machine stops the countdown.
    QObject::connect(&watch_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<TTimerForm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QStringList texts;
        for (const QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
        Timed << texts.join(u' ');
        box->accept();
    });
    watch_.start(20);
}

TYesOperator::~TYesOperator() {
    SetQuestionHandler(previousQuestions_);
    SetMessageHandler(previousMessages_);
}

}  // namespace trelon::wizard::test
