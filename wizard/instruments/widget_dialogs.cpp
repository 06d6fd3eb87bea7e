#include "widget_dialogs.h"

#include <QApplication>

#include "main_form.h"
#include "message_box.h"
#include "timer_form.h"
#include "wait_tracker.h"

namespace trelon::wizard {

// A dialog runs the event loop: it is a wait like a device's, so nothing the main window
// defers runs while it is open.
bool TWidgetDialogs::Ask(const QString& text) {
    TWaitScope wait;
    return AskQuestion(MainForm(), text);
}

void TWidgetDialogs::Tell(const QString& text) {
    TWaitScope wait;
    ShowMessage(MainForm(), text);
}

bool TWidgetDialogs::Timed(const QString& caption, const QString& text, int seconds) {
    return ShowTimedMessage(seconds, caption, text);
}

void TWidgetDialogs::Beep() {
    QApplication::beep();
}

}  // namespace trelon::wizard
