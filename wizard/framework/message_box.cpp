/*
 * Routes operator messages and Yes/No questions either to an installed handler or to a modal
 * QMessageBox.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "controls.h"

namespace trelon::wizard {

namespace {

template <class THandler>
THandler& Handler() {
    // There is one function-local static per handler type, so the message and question handlers
    // are stored apart and last for the whole program.
    static THandler handler;
    return handler;
}

template <class THandler>
THandler Replace(THandler handler) {
    // Moving the old handler out first lets the caller get it back and reinstall it later.
    THandler old = std::move(Handler<THandler>());
    Handler<THandler>() = std::move(handler);
    return old;
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    if (auto& handler = Handler<TMessageHandler>()) {
        handler(parent, text);
        return;
    }
    QMessageBox::information(parent, QApplication::applicationDisplayName(), DisplayLines(text));
}

TMessageHandler SetMessageHandler(TMessageHandler handler) {
    return Replace(std::move(handler));
}

bool AskQuestion(QWidget* parent, const QString& text) {
    if (auto& handler = Handler<TQuestionHandler>()) return handler(parent, text);
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), DisplayLines(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

TQuestionHandler SetQuestionHandler(TQuestionHandler handler) {
    return Replace(std::move(handler));
}

}  // namespace trelon::wizard
