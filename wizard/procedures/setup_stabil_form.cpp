/*
 * Edits the three flow points of the flow-rate settings and shows the settling and measuring times
 * read-only. SetSettings both fills the fields and stores the settings, so Settings returns them
 * unchanged after Отмена. Accept copies the stored settings and replaces only the three points. It
 * stores the copy only when the points parse, are positive and pass PointsIncrease. The two times
 * are never read back from their fields.
 */
#include "setup_stabil_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "controls.h"
#include "operator_dialogs.h"
#include "settings_ranges.h"

namespace trelon::wizard {

namespace {

// "0.#"
QString PointText(double flow) {
    // One decimal, with a whole value shown bare: 5.0 gives "5" and 12.34 gives "12.3".
    QString text = QString::number(flow, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

std::optional<double> Number(const QString& text) {
    bool ok = false;
    // The text is copied before the comma is replaced, since replace changes the string in place.
    // Infinities and NaN give none.
    const double value = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

}  // namespace

TSetupStabilForm::TSetupStabilForm(TOperatorDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Параметры"));
    setObjectName(QStringLiteral("SetupStabilForm"));
    auto* form = new QFormLayout;
    for (int k = 0; k < 3; ++k) {
        const QString caption = QStringLiteral("Точка %1, м3/ч").arg(k + 1);
        points_[size_t(k)] =
            Named(new QLineEdit(this), ("edtPoint" + std::to_string(k + 1)).c_str(), caption);
        form->addRow(caption, points_[size_t(k)]);
    }
    settling_ =
        Named(new QLineEdit(this), "edtSettling", QStringLiteral("Время выхода на режим, с"));
    measuring_ = Named(new QLineEdit(this), "edtMeasuring", QStringLiteral("Время измерения, с"));
    for (QLineEdit* edit : {settling_, measuring_}) {
        edit->setReadOnly(true);
        form->addRow(edit->accessibleName(), edit);
    }
    auto* accept = Named(new QPushButton(QStringLiteral("Принять"), this), "btnAccept");
    auto* cancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    accept->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Принять goes to Accept, which calls QDialog::accept only after the points pass, so exec
    // returns Accepted only with them stored.
    connect(accept, &QPushButton::clicked, this, &TSetupStabilForm::Accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetupStabilForm::SetSettings(const TFlowSettings& settings) {
    settings_ = settings;
    for (int k = 0; k < 3; ++k) points_[size_t(k)]->setText(PointText(settings.Point(k)));
    settling_->setText(QString::number(settings.CountStepSZ));
    measuring_->setText(QString::number(settings.CountStepAvgRashod));
}

void TSetupStabilForm::Accept() {
    TFlowSettings taken = settings_;
    std::array<std::optional<double>, 3> points;
    // A point that parses but is not positive is reset below, so "1", "2,5", "0" ends in the same
    // message as "abc".
    for (size_t k = 0; k < 3; ++k) points[k] = Number(points_[k]->text());
    // A text that is no number, or no flow above 0, counts as a point out of order.
    for (std::optional<double>& point : points)
        if (point && !PositiveFinite(*point)) point.reset();
    // The points go into the copy only when all three exist. PointsIncrease then judges the copy,
    // and settings_ changes only after it passes.
    if (points[0] && points[1] && points[2]) {
        taken.Point1 = *points[0];
        taken.Point2 = *points[1];
        taken.Point3 = *points[2];
    }
    if (!points[0] || !points[1] || !points[2] || !PointsIncrease(taken)) {
        dialogs_.Tell(QStringLiteral("Значения точек должны возрастать!"));
        return;
    }
    settings_ = taken;
    accept();
}

}  // namespace trelon::wizard
