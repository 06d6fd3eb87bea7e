#include "setup_pover_v_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "settings_ranges.h"

namespace trelon::wizard {

namespace {

std::optional<double> Number(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

TSetupPoverVForm::TSetupPoverVForm(QWidget* parent) : QDialog(parent) {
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
    edtObjem_->setText(QString::number(settings.Objem));
    edtRashod_->setText(QString::number(settings.Rashod));
    edtCountStepSZ_->setText(QString::number(settings.CountStepSZ));
}

std::optional<TVolumeSettings> TSetupPoverVForm::Settings() const {
    const std::optional<double> objem = Number(edtObjem_), rashod = Number(edtRashod_);
    bool whole = false;
    const int settle = edtCountStepSZ_->text().trimmed().toInt(&whole);
    if (!objem || !rashod || !whole || !PositiveFinite(*objem) || !PositiveFinite(*rashod) ||
        !StepSeconds(settle, 0))
        return std::nullopt;
    return TVolumeSettings{*rashod, *objem, settle};
}

void TSetupPoverVForm::accept() {
    if (Settings()) QDialog::accept();
}

}  // namespace trelon::wizard
