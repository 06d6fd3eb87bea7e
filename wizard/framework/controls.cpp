/*
 * Small helpers the pages share for building controls: accessible names taken from captions,
 * caption and line-break cleanup, bold and coloured text, and tying a push button to an action.
 */
#include "controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace trelon::wizard {

// Skips each '&' and keeps the character after it, so "&Save" gives "Save" and "A&&B" gives "A&B".
// A trailing '&', as in "abc&", is kept because no character follows it.
QString PlainCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;  // "&&" stays one '&'
        out += text[i];
    }
    return out;
}

QString DisplayLines(const QString& text) {
    QString lines = text;
    // The pair must be replaced first, or replacing single '\r' first would turn "a\r\nb" into two
    // line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

void NameControl(QWidget* control, const char* objectName, const QString& caption) {
    control->setObjectName(QString::fromLatin1(objectName));
    QString text = caption;
    // A caption passed in wins. Only an empty one falls back to the control's own text, and an
    // empty final result falls back to the object name.
    if (text.isEmpty()) {
        if (auto* b = qobject_cast<QAbstractButton*>(control))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(control))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(control))
            text = g->title();
    }
    text = PlainCaption(text).simplified();
    control->setAccessibleName(text.isEmpty() ? control->objectName() : text);
}

void SetBold(QWidget* control) {
    QFont font = control->font();
    font.setBold(true);
    control->setFont(font);
}

void SetTextColor(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    const QPalette normal = QApplication::palette(control);
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(role, color.isValid() ? color : normal.color(role));
    control->setPalette(palette);
}

void BindButton(QPushButton* button, QAction* action) {
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    // The action's changed signal fires only on later changes, so the current state is copied here
    // once.
    button->setEnabled(action->isEnabled());
}

}  // namespace trelon::wizard
