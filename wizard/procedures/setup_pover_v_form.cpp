/*
 * Edits the volume verification settings in three line edits and gives them back only when each
 * one parses. SetSettings fills the texts, Settings converts them, and Refusal names the first
 * field that fails along with a message. Settings and Refusal both use the Quantity and Seconds
 * helpers, so any text Settings rejects is always one that Refusal reports. The overridden accept
 * keeps the dialog open on a refusal, so exec returns Accepted only when every field converts.
 */
#include "setup_pover_v_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "operator_dialogs.h"
#include "settings_ranges.h"

namespace trelon::wizard {

namespace {

// A flow or volume: a number above 0 ("," or "." before the fraction).
std::optional<double> Quantity(const QLineEdit* edit) {
    bool ok = false;
    // The text is trimmed and a comma becomes a point, so " 2,5" reads as 2.5. A text that fails
    // to parse or fails PositiveFinite gives none.
    const double value = edit->text().trimmed().replace(u',', u'.').toDouble(&ok);
    return ok && PositiveFinite(value) ? std::optional(value) : std::nullopt;
}

// Whole seconds from 0 to the longest time taken.
std::optional<int> Seconds(const QLineEdit* edit) {
    bool whole = false;
    // toInt refuses fractions, so "2.5" gives none. The range is left to StepSeconds, with 0 as
    // the lower bound here.
    const int value = edit->text().trimmed().toInt(&whole);
    return whole ? StepSeconds(value, 0) : std::nullopt;
}

// The message starts with the field's accessible name, so the settling-time field is named without
// the extra "(для расхода)" line its form label carries.
QString Refused(const QLineEdit* edit, const QString& wanted) {
    return QStringLiteral("%1: \"%2\" не подходит.\r%3")
        .arg(edit->accessibleName(), edit->text(), wanted);
}

}  // namespace

TSetupPoverVForm::TSetupPoverVForm(TOperatorDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("SetupPoverVForm"));
    setWindowTitle(QStringLiteral("Параметры"));
    edtObjem_ = Named(new QLineEdit(this), "EdtObjem", QStringLiteral("Накапливаемый объем, м3"));
    edtRashod_ = Named(new QLineEdit(this), "EdtRashod", QStringLiteral("Расход, м3/ч"));
    edtCountStepSZ_ =
        Named(new QLineEdit(this), "EdtCountStepSZ", QStringLiteral("Время выхода на режим, с"));
    auto* form = new QFormLayout;
    form->addRow(edtObjem_->accessibleName(), edtObjem_);
    form->addRow(edtRashod_->accessibleName(), edtRashod_);
    form->addRow(QStringLiteral("Время выхода на режим, с\n(для расхода)"), edtCountStepSZ_);
    auto* btnOk = Named(new QPushButton(QStringLiteral("Принять"), this), "BtnOk");
    auto* btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "BtnCancel");
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TSetupPoverVForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TSetupPoverVForm::reject);
}

void TSetupPoverVForm::SetSettings(const TVolumeSettings& settings) {
    // QString::number keeps six significant digits, so 12.3456789 shows as 12.3457, and that
    // rounded value is what a later Settings returns.
    edtObjem_->setText(QString::number(settings.Objem));
    edtRashod_->setText(QString::number(settings.Rashod));
    edtCountStepSZ_->setText(QString::number(settings.CountStepSZ));
}

std::optional<TVolumeSettings> TSetupPoverVForm::Settings() const {
    const std::optional<double> objem = Quantity(edtObjem_), rashod = Quantity(edtRashod_);
    const std::optional<int> settle = Seconds(edtCountStepSZ_);
    if (!objem || !rashod || !settle) return std::nullopt;
    // The initializer gives flow, volume, then seconds, and it must stay in TVerificationSettings'
    // member order.
    return TVolumeSettings{*rashod, *objem, *settle};
}

std::optional<std::pair<QString, QLineEdit*>> TSetupPoverVForm::Refusal() const {
    const QString quantity = QStringLiteral("Нужно число больше 0.");
    // Fields are checked in form order and only the first refusal is returned: with volume "abc"
    // and flow "0", only the volume is reported.
    if (!Quantity(edtObjem_)) return std::pair(Refused(edtObjem_, quantity), edtObjem_);
    if (!Quantity(edtRashod_)) return std::pair(Refused(edtRashod_, quantity), edtRashod_);
    if (!Seconds(edtCountStepSZ_))
        return std::pair(
            Refused(edtCountStepSZ_,
                    QStringLiteral("Нужно целое число секунд от 0 до %1.").arg(kMaxStepSeconds)),
            edtCountStepSZ_);
    return std::nullopt;
}

void TSetupPoverVForm::accept() {
    // The Принять button and any other accept call both land here. On a refusal the operator is
    // told, the field gets focus with its text selected, and the dialog stays open.
    if (const auto refusal = Refusal()) {
        dialogs_.Tell(refusal->first);
        refusal->second->setFocus();
        refusal->second->selectAll();
        return;
    }
    QDialog::accept();
}

}  // namespace trelon::wizard
