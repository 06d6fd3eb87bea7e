// Messages and Yes/No questions to the operator. Each goes through one replaceable handler,
// so that tests can answer them instead of facing a modal box. The handler gets the text as
// the program wrote it; the box shows its "\r" as line breaks.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace trelon::wizard {

using TMessageHandler = std::function<void(QWidget* parent, const QString& text)>;
using TQuestionHandler = std::function<bool(QWidget* parent, const QString& text)>;

// Shows a modal message box with an OK button (or hands the text to the installed handler).
void ShowMessage(QWidget* parent, const QString& text);
// Installs a handler; an empty one restores the message box. Returns the previous handler.
TMessageHandler SetMessageHandler(TMessageHandler handler);

// Asks a modal Yes/No question; true for Yes (or the installed handler's answer).
bool AskQuestion(QWidget* parent, const QString& text);
TQuestionHandler SetQuestionHandler(TQuestionHandler handler);

}  // namespace trelon::wizard
