/*
 * Shows a pulse counter input's state as a framed label and turns a completed left click on it
 * into the Clicked signal; the owner decides the new state and calls ShowState.
 */
#include "input_panel.h"

#include <QColor>
#include <QMouseEvent>

#include "controls.h"

namespace trelon::wizard {

TInputPanel::TInputPanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setLineWidth(2);
    setMinimumWidth(90);
    ShowState(true);
}

void TInputPanel::ShowState(bool passive) {
    setText(passive ? QStringLiteral("Пассивный") : QStringLiteral("Активный"));
    setFrameShadow(passive ? QFrame::Raised : QFrame::Sunken);
    SetTextColor(this, passive ? QColor(Qt::black) : QColor(Qt::red));
}

void TInputPanel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left release still inside the panel counts, so dragging off the panel cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

}  // namespace trelon::wizard
