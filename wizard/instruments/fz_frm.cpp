/*
 * Builds the flowmeter page and keeps it in step with the flowmeter object. The device's signals
 * refresh the identity fields, the clock and the serial write buttons, and the edits pass the
 * request and factory numbers back to the device. Next needs a valid request number and a known
 * identity; it is rechecked after a read, an identity change or a request edit, and only while
 * this page is current.
 */
#include "fz_frm.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "context.h"
#include "controls.h"
#include "device_kind.h"
#include "device_selector.h"
#include "log_frame.h"
#include "main_form.h"

namespace trelon::wizard {

namespace {

// The settings section that SaveSettings and LoadSettings share, with the key CFZ; both must name
// the same pair for the saved choice to come back.
const std::string kSection = "FzMainFrm";

}  // namespace

TFzFrm::TFzFrm(TVerificationContext& context, QWidget* parent)
    : TBaseFrame(parent), fz_(context.Flowmeter()) {
    SetFrameName(QStringLiteral("FzMain"));
    SetCaption(QStringLiteral("Расходомер - общие"));
    BuildControls();
    // The selector needs the combo box made in BuildControls, and it must exist before
    // ConnectDevice connects to its Changed signal.
    selector_ = new TDeviceSelector(*this, *cbxFz_, dkFlowmeter, fz_);
    ConnectDevice();
    ShowIdentity();
    // The buttons start disabled until the device reports a connection or the selector's choice
    // shows one.
    ShowConnected(false);
}

void TFzFrm::BuildControls() {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // A label and its control (and a button) in one row; the control is named after it.
    auto addRow = [&](const char* labelName, const QString& caption, QWidget* control,
                      const char* controlName, QWidget* button = nullptr) {
        auto* label = Named(new QLabel(caption, this), labelName);
        label->setBuddy(control);
        NameControl(control, controlName, caption);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        if (button) grid->addWidget(button, row, 2);
        ++row;
        return label;
    };
    cbxFz_ = new QComboBox(this);
    addRow("lblFZ", QStringLiteral("Расходомер:"), cbxFz_, "cbxFZ");
    edtZayav_ = new QLineEdit(QStringLiteral("0"), this);
    addRow("lblZayav", QStringLiteral("Номер заявки"), edtZayav_, "EdtZayav");
    edtNumbV_ = new QLineEdit(this);
    btnWriteV_ = Named(new QPushButton(QStringLiteral("Записать"), this), "btnWriteV");
    addRow("lblNumbV", QStringLiteral("Серийный номер\nприбора (вторичника)"), edtNumbV_,
           "EdtNumbV", btnWriteV_);
    edtNumbP_ = new QLineEdit(this);
    btnWriteP_ = Named(new QPushButton(QStringLiteral("Записать"), this), "btnWriteP");
    addRow("lblNumbP", QStringLiteral("Серийный номер\nпервичника"), edtNumbP_, "EdtNumbP",
           btnWriteP_);
    edtDate_ = new QLineEdit(this);
    edtDate_->setReadOnly(true);
    btnWriteDate_ =
        Named(new QPushButton(QStringLiteral("Записать системное время"), this), "btnWriteDate");
    addRow("lblDate", QStringLiteral("Дата и время"), edtDate_, "EdtDate", btnWriteDate_);

    // "Тип прибора": the bold "ОДКС-" before the model.
    auto* type = Named(new QLabel(QStringLiteral("Тип прибора"), this), "lblType");
    auto* odks = Named(new QLabel(QStringLiteral("ОДКС-"), this), "lblODKS");
    edtXx_ = Named(new QLineEdit(this), "EdtXX", QStringLiteral("Тип прибора"));
    edtXx_->setReadOnly(true);
    SetBold(odks);
    SetBold(edtXx_);
    auto* model = new QHBoxLayout;
    model->addWidget(odks);
    model->addWidget(edtXx_, 1);
    grid->addWidget(type, row, 0);
    grid->addLayout(model, row++, 1);

    btnRead_ = Named(new QPushButton(QStringLiteral("Считать"), this), "BtnRead");
    grid->addWidget(btnRead_, row++, 1);
    edtZavodN_ = new QLineEdit(QStringLiteral("0"), this);
    // The factory-number row is built but hidden, both label and edit; its edits still reach
    // FactoryNumberChanged.
    addRow("lblZavodN", QStringLiteral("Заводской номер"), edtZavodN_, "edtZavodN")->hide();
    edtZavodN_->hide();
    // The stretch row below the last one and the empty column 3 take the spare space, so the
    // controls keep their natural sizes at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);

    connect(btnRead_, &QPushButton::clicked, this, &TFzFrm::ReadDeviceInfo);
    connect(btnWriteDate_, &QPushButton::clicked, this, [this] { fz_.WriteSystemTime(); });
    connect(btnWriteV_, &QPushButton::clicked, this, [this] { WriteSerial(true); });
    connect(btnWriteP_, &QPushButton::clicked, this, [this] { WriteSerial(false); });
    connect(edtZayav_, &QLineEdit::textChanged, this, &TFzFrm::RequestNumberChanged);
    connect(edtZavodN_, &QLineEdit::textChanged, this, &TFzFrm::FactoryNumberChanged);
}

void TFzFrm::ConnectDevice() {
    connect(&fz_, &TFlowmeter::IdentityChanged, this, [this] {
        ShowIdentity();
        UpdateNext();
    });
    connect(&fz_, &TFlowmeter::DeviceClockRead, edtDate_, &QLineEdit::setText);
    // Whatever the result, the button of the serial that was written is given back; the int
    // argument is not used here.
    connect(&fz_, &TFlowmeter::SerialWritten, this, [this](bool secondary, int) {
        (secondary ? btnWriteV_ : btnWriteP_)->setEnabled(true);
    });
    connect(&fz_, &TDevice::ConnectedChanged, this, &TFzFrm::ShowConnected);
    // After a new choice, the buttons follow the chosen device's current connection state.
    connect(selector_, &TDeviceSelector::Changed, this,
            [this] { ShowConnected(fz_.IsConnected()); });
}

void TFzFrm::ShowIdentity() {
    const TFlowmeterValues& v = fz_.Values();
    edtNumbV_->setText(QString::number(v.SecondarySerial));
    edtNumbP_->setText(QString::number(v.PrimarySerial));
    edtXx_->setText(v.ModelSuffix);
}

void TFzFrm::ShowConnected(bool connected) {
    btnRead_->setEnabled(connected);
    btnWriteDate_->setEnabled(connected);
}

void TFzFrm::UpdateNext() {
    TMainForm* form = MainForm();
    // When another page is current, Next and the hint are left alone, so device signals arriving
    // then change nothing.
    if (!form || form->CurrentPage() != this) return;
    const bool requestOk = fz::IsValidRequestNumber(edtZayav_->text());
    // When both checks fail, the hint names the request number.
    form->SetNextEnabled(requestOk && fz_.IdentityKnown());
    if (!requestOk)
        form->SetHint(QStringLiteral("недопустимые символы в номере заявки!"));
    else if (!fz_.IdentityKnown())
        form->SetHint(QStringLiteral("Серийные номера не введены.\nВерсия прибора не определена"));
    else
        form->SetHint({});
}

void TFzFrm::ReadDeviceInfo() {
    fz_.ReadDeviceInfo();
    UpdateNext();
}

void TFzFrm::RequestNumberChanged(const QString& text) {
    // A rejected number turns the text red; an accepted one gets an invalid QColor.
    SetTextColor(edtZayav_, fz_.SetRequestNumber(text) ? QColor() : QColor(Qt::red));
    UpdateNext();
}

void TFzFrm::FactoryNumberChanged(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is not an integer, empty text included, stores 0 and turns the edit red.
    fz_.SetFactoryNumber(ok ? number : 0);
    SetTextColor(edtZavodN_, ok ? QColor() : QColor(Qt::red));
}

void TFzFrm::WriteSerial(bool secondary) {
    QLineEdit* edit = secondary ? edtNumbV_ : edtNumbP_;
    bool ok = false;
    // Spaces around the number are ignored. Anything else that is not an unsigned 32-bit number,
    // such as a minus sign or letters, beeps and refocuses the edit without writing.
    const quint32 serial = edit->text().trimmed().toUInt(&ok);
    if (!ok) {
        QApplication::beep();
        edit->setFocus();
        return;
    }
    // Given back when the write has its answer (SerialWritten), also one never sent.
    (secondary ? btnWriteV_ : btnWriteP_)->setEnabled(false);
    if (secondary)
        fz_.WriteSecondarySerial(serial);
    else
        fz_.WritePrimarySerial(serial);
}

void TFzFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    // The request-number setText below fires RequestNumberChanged, which hands the same text back
    // to the device and rechecks Next.
    selector_->Refill();
    // The next flowmeter empties the request and factory numbers: the fields follow (the
    // device keeps whatever the operator typed, so only that reset differs).
    if (edtZayav_->text() != fz_.Values().RequestNumber)
        edtZayav_->setText(fz_.Values().RequestNumber);
    // Clearing the edit also passes through FactoryNumberChanged.
    if (fz_.Values().FactoryNumber == 0 && edtZavodN_->text().toInt() != 0) edtZavodN_->clear();
    if (TMainForm* form = MainForm()) {
        // Next starts disabled on entry; when the device is connected, ReadDeviceInfo rechecks it
        // through UpdateNext.
        form->SetNextEnabled(false);
        form->SetPrevEnabled(true);
    }
    if (fz_.IsConnected()) ReadDeviceInfo();
}

bool TFzFrm::IsReady() {
    if (fz_.IsConnected()) return true;
    AddLog(QStringLiteral("Фрейм \"Расходомер\" к работе не готов"));
    return false;
}

void TFzFrm::LinkChanged(QObject* link, bool connected) {
    // Only changes of the link the flowmeter is bound to touch the buttons.
    if (link == fz_.Link()) ShowConnected(connected);
}

void TFzFrm::DeviceRemoved(QObject*) {
    selector_->DeviceRemoved();
}

void TFzFrm::SaveSettings(TIniFile& ini) {
    selector_->Save(ini, kSection, "CFZ");
}

void TFzFrm::LoadSettings(const TIniFile& ini) {
    selector_->Load(ini, kSection, "CFZ");
}

bool TFzFrm::ReadMode(int& mode) {
    if (!fz_.ReadMode()) return false;
    // mode is set only after a successful read; on failure the caller's value is left as it was.
    mode = fz_.Values().Mode;
    return true;
}

bool TFzFrm::WriteMode(bool verification) {
    return fz_.WriteMode(verification);
}

bool TFzFrm::WaitForMode(bool verification, int seconds) {
    return fz_.WaitForMode(verification, seconds);
}

}  // namespace trelon::wizard
