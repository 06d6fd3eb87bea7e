/*
 * Builds one prism's group box: a designation field, amplitude and comparator lists, a two-button
 * sensitivity choice, an inversion check box and a write button, all named with the prism's
 * number. Settings reads the controls into a TPrismSettings that holds list indices and the
 * sensitivity button id, and SetSettings puts such a value back. The write button is forwarded as
 * WriteClicked for the page to act on.
 */
#include "prism_group.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls.h"

namespace trelon::wizard {

namespace {

// The control's name with the group's number: "CbxAmplituda" + "2".
QByteArray Numbered(const char* name, int number) {
    return QByteArray(name) + QByteArray::number(number);
}

// Item i shows first + i, so the index and the shown number differ by first.
QComboBox* NumberChoice(int first, int count, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int i = 0; i < count; ++i) box->addItem(QString::number(first + i));
    return box;
}

}  // namespace

TPrismGroup::TPrismGroup(int number, QWidget* parent)
    : QGroupBox(QStringLiteral("Призма %1").arg(number), parent) {
    auto name = [number](const char* base) { return Numbered(base, number); };
    NameControl(this, name("gbPrizm").constData());
    edtName_ = Named(new QLineEdit(QStringLiteral("1"), this), name("EdtName").constData(),
                     QStringLiteral("Обозначение"));
    // Amplitudes show 1 upwards, so index 0 is "1". Comparators show 0 upwards, so index and
    // number match.
    cbxAmplitude_ = Named(NumberChoice(1, kAmplitudes, this), name("CbxAmplituda").constData(),
                          QStringLiteral("Амплитуда"));
    cbxComparator_ = Named(NumberChoice(0, kComparators, this), name("CbxComparator").constData(),
                           QStringLiteral("Компаратор"));
    auto* sensitivity = Named(new QGroupBox(QStringLiteral("Чувствительность"), this),
                              name("RgSensiv").constData());
    sensitivity_ = new QButtonGroup(this);
    auto* columns = new QHBoxLayout(sensitivity);
    const char* buttonNames[] = {"RbHigh", "RbLow"};
    const QString captions[] = {QStringLiteral("Высокая"), QStringLiteral("Низкая")};
    // Button ids are the indices of the names and captions: 0 is high, 1 is low.
    for (int id = 0; id < kSensitivities; ++id) {
        auto* button =
            Named(new QRadioButton(captions[id], sensitivity), name(buttonNames[id]).constData());
        sensitivity_->addButton(button, id);
        columns->addWidget(button);
    }
    // High is checked from the start, so checkedId returns a real id before any click.
    sensitivity_->button(0)->setChecked(true);
    chbInversion_ =
        Named(new QCheckBox(QStringLiteral("Инверсия"), this), name("ChbInversia").constData());
    btnWrite_ =
        Named(new QPushButton(QStringLiteral("Записать"), this), name("BtnWrite").constData());

    auto* form = new QFormLayout(this);
    const std::pair<const char*, QWidget*> rows[] = {
        {"LblName", edtName_}, {"LblAmplituda", cbxAmplitude_}, {"LblComparator", cbxComparator_}};
    for (const auto& [labelName, control] : rows) {
        // Each label takes its text from the control's accessible name and becomes that control's
        // buddy.
        auto* label =
            Named(new QLabel(control->accessibleName(), this), name(labelName).constData());
        label->setBuddy(control);
        form->addRow(label, control);
    }
    form->addRow(sensitivity);
    form->addRow(chbInversion_);
    form->addRow(btnWrite_);
    connect(btnWrite_, &QPushButton::clicked, this, &TPrismGroup::WriteClicked);
}

TPrismSettings TPrismGroup::Settings() const {
    // These are indices, not the shown numbers: amplitude "1" is stored as 0.
    return {edtName_->text(), cbxComparator_->currentIndex(), cbxAmplitude_->currentIndex(),
            sensitivity_->checkedId(), chbInversion_->isChecked()};
}

void TPrismGroup::SetSettings(const TPrismSettings& prism) {
    edtName_->setText(prism.Name);
    // A choice the list does not have (a settings file edited by hand) takes the first item,
    // so no index outside the device's range is ever written.
    auto choose = [](QComboBox* box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    choose(cbxComparator_, prism.Comparator);
    choose(cbxAmplitude_, prism.Amplitude);
    // button returns null for an id the group lacks, so an unknown sensitivity keeps the current
    // choice.
    if (QAbstractButton* button = sensitivity_->button(prism.Sensitivity)) button->setChecked(true);
    chbInversion_->setChecked(prism.Inversion);
}

}  // namespace trelon::wizard
