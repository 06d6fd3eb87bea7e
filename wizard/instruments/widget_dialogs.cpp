#include "widget_dialogs.h"

#include "main_form.h"
#include "message_box.h"

namespace trelon::wizard {

bool TWidgetDialogs::Ask(const QString& text) {
    return AskQuestion(MainForm(), text);
}

void TWidgetDialogs::Tell(const QString& text) {
    ShowMessage(MainForm(), text);
}

}  // namespace trelon::wizard
