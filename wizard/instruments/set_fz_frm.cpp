/*
 * Builds and drives the flowmeter setup wizard page. The widgets show the flowmeter's cached
 * values, while the setup runs decide what Next, Prev, the hint and the outputs button allow, and
 * Apply passes that on. Entering the page reads the slots, shows or hides the current-source box,
 * then runs EnterSetup; "Считать", the channel buttons and the mode command each run one setup
 * function and apply its outcome. The flowmeter's ShowChannel and ShowMode signals keep the shown
 * channel and mode current, and RunCommand lets only one procedure command run at a time through
 * commandBusy_.
 */
#include "set_fz_frm.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "flow_verification.h"
#include "form_set_outs.h"
#include "main_form.h"
#include "operator_dialogs.h"
#include "setup_run.h"
#include "stability_command.h"
#include "value_text.h"
#include "zero_calibration.h"
#include "zero_command.h"

namespace trelon::wizard {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TSetFzFrm::TSetFzFrm(TVerificationContext& context, TOperatorDialogs& dialogs,
                     TZeroCalibrationRun& zero, TFlowVerification& flow, QWidget* parent)
    : TBaseFrame(parent),
      context_(context),
      fz_(context.Flowmeter()),
      dialogs_(dialogs),
      zero_(zero),
      flow_(flow) {
    SetFrameName(QStringLiteral("Setup FZ"));
    SetCaption(QStringLiteral("Настройка расходомера"));
    BuildControls();
    // The dialog is parented to the page, created once here and reused by every ShowOutputsDialog.
    outputsDialog_ = new TFormSetOuts(fz_, dialogs_, this);
    connect(&fz_, &TFlowmeter::ShowChannel, this, &TSetFzFrm::ShowChannel);
    connect(&fz_, &TFlowmeter::ShowMode, this, &TSetFzFrm::ShowMode);
    ShowMode(shownMode_);
}

void TSetFzFrm::BuildControls() {
    gbChannels_ = Named(new QGroupBox(QStringLiteral("Каналы"), this), "rgChannels");
    new QHBoxLayout(gbChannels_);
    // The group stays empty until ShowChannels has a channel count, and its button ids are channel
    // indices from 0.
    channels_ = new QButtonGroup(this);
    auto* lblModeCaption =
        Named(new QLabel(QStringLiteral("Режим прибора:"), this), "lblModeCaption");
    lblMode_ = Named(new QLabel(this), "lblMode", QStringLiteral("Режим прибора"));
    SetBold(lblMode_);
    edtAutoCirc_ = Named(ReadOnlyEdit(this), "edtAutoCirc", QStringLiteral("Автоциркуляция"));
    edtZeroOffset_ = Named(ReadOnlyEdit(this), "edtZeroOffset", QStringLiteral("Смещение нуля"));
    btnRead_ = Named(new QPushButton(QStringLiteral("Считать"), this), "btnRead");
    btnMode_ = Named(new QPushButton(ModeCommandText(fz::fmWorking), this), "btnMode");
    btnMode_->setVisible(false);
    btnCalibZero_ =
        Named(new QPushButton(QStringLiteral("Калибровать ноль"), this), "btnCalibZero");
    btnCalibZero_->setVisible(false);
    btnStability_ =
        Named(new QPushButton(QStringLiteral("Проверка стабильности"), this), "btnStability");
    btnStability_->setVisible(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblModeCaption, 0, 0);
    grid->addWidget(lblMode_, 0, 1);
    const std::pair<const char*, QLineEdit*> values[] = {{"lblAutoCirc", edtAutoCirc_},
                                                         {"lblZeroOffset", edtZeroOffset_}};
    int row = 1;
    for (const auto& [labelName, edit] : values) {
        // Each label takes its text from its edit's accessible name, so the caption and the
        // accessible name are the same string.
        auto* label = Named(new QLabel(edit->accessibleName(), this), labelName);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(btnRead_, row, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbChannels_);
    layout->addLayout(grid);
    layout->addWidget(BuildCurrentSource());
    layout->addStretch(1);

    connect(channels_, &QButtonGroup::idClicked, this, &TSetFzFrm::PickChannel);
    connect(btnRead_, &QPushButton::clicked, this, &TSetFzFrm::ReadChannels);
    connect(btnMode_, &QPushButton::clicked, this, &TSetFzFrm::ChangeMode);
    connect(btnCalibZero_, &QPushButton::clicked, this, &TSetFzFrm::CalibrateZero);
    connect(btnStability_, &QPushButton::clicked, this, &TSetFzFrm::CheckStability);
}

QGroupBox* TSetFzFrm::BuildCurrentSource() {
    gbCurrent_ = Named(new QGroupBox(QStringLiteral("Источник тока"), this), "gbCurrent");
    cbxCurrent_ = Named(new QComboBox(gbCurrent_), "cbxCurrent", QStringLiteral("Источник тока"));
    cbxCurrent_->addItems(CurrentSourceNames());
    // No entry is selected until ShowCurrentSource copies the context's choice.
    cbxCurrent_->setCurrentIndex(-1);
    btnSetOuts_ =
        Named(new QPushButton(QStringLiteral("Настроить универсальные выходы"), gbCurrent_),
              "btnSetOuts");
    btnSetOuts_->setVisible(false);
    btnSetOuts_->setEnabled(false);
    auto* row = new QHBoxLayout(gbCurrent_);
    row->addWidget(cbxCurrent_, 1);
    row->addWidget(btnSetOuts_);
    // activated fires only on the operator's choice, not on setCurrentIndex, so ShowCurrentSource
    // does not loop back into ChooseCurrentSource.
    connect(cbxCurrent_, &QComboBox::activated, this, &TSetFzFrm::ChooseCurrentSource);
    connect(btnSetOuts_, &QPushButton::clicked, this, &TSetFzFrm::ShowOutputsDialog);
    return gbCurrent_;
}

void TSetFzFrm::ShowChannel(int channel) {
    shownChannel_ = channel;
    // button(channel) is null for a channel the group lacks, such as -1, or any channel before
    // ShowChannels built the buttons.
    if (QAbstractButton* button = channels_->button(channel)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = channels_->checkedButton()) {
        // A channel the buttons do not have: none is shown as current.
        channels_->setExclusive(false);
        checked->setChecked(false);
        channels_->setExclusive(true);
    }
    // This range check guards the per-channel arrays; an unknown channel blanks both fields.
    const bool known = channel >= 0 && channel < fz::kChannels;
    const TFlowmeterValues& v = fz_.Values();
    edtAutoCirc_->setText(known ? QString::number(v.AutoCirculations[size_t(channel)]) : QString());
    edtZeroOffset_->setText(known ? DecimalText(v.ZeroOffsets[size_t(channel)]) : QString());
}

void TSetFzFrm::ShowMode(int mode) {
    shownMode_ = mode;
    lblMode_->setText(SetupModeText(mode));
    btnMode_->setText(ModeCommandText(mode));
    btnMode_->setAccessibleName(btnMode_->text());
    // The mode command is enabled only while no command runs and the mode is working or
    // verification.
    btnMode_->setEnabled(!commandBusy_ && ModeCommandEnabled(mode));
}

bool TSetFzFrm::CalibrateZero() {
    return RunCommand([this] {
        return CalibrateChannelZero(context_, dialogs_, [this] { return zero_.RunAuto(); });
    });
}

bool TSetFzFrm::CheckStability() {
    return RunCommand([this] {
        if (TMainForm* form = MainForm()) {
            const TProgramParams& p = form->Params();
            // The options are refreshed from the program parameters before each check.
            flow_.Options() = {p.PlaceMetrolog, p.DialogDelay, p.RepPath, form->SettingsPath()};
        }
        return trelon::wizard::CheckStability(fz_, flow_, dialogs_, context_.Log());
    });
}

bool TSetFzFrm::RunCommand(const std::function<bool()>& command) {
    // A command asked for while another runs is refused with false; it is not queued.
    if (commandBusy_) return false;
    commandBusy_ = true;
    ShowCommandBusy();
    const bool ok = command();
    commandBusy_ = false;
    // The busy flag is cleared and the buttons restored after the command returns, whatever it
    // returned.
    ShowCommandBusy();
    return ok;
}

// While a command runs, neither command nor the mode command and "Считать" may start;
// afterwards these two follow the flowmeter's link.
void TSetFzFrm::ShowCommandBusy() {
    btnCalibZero_->setEnabled(!commandBusy_);
    btnStability_->setEnabled(!commandBusy_);
    const bool free = !commandBusy_ && fz_.IsConnected();
    btnRead_->setEnabled(free);
    btnMode_->setEnabled(free && ModeCommandEnabled(shownMode_));
}

void TSetFzFrm::ChangeMode() {
    // The empty outcome disables Next and Prev while the mode change and its wait run; the second
    // Apply shows the result.
    Apply({});
    Apply(trelon::wizard::ChangeMode(fz_));
}

// The channel buttons "1" to the count, the values' colours after their reads, and the
// current channel's values.
void TSetFzFrm::ShowChannels(const TChannelsRead& read) {
    // Without a count the buttons and colours stay as they were.
    if (!read.CountOk) return;
    const int count = fz_.Values().ChannelCount;
    // The buttons are rebuilt only when the count changed, so a repeated read keeps the existing
    // buttons and their check.
    if (count != int(channels_->buttons().size())) {
        for (QAbstractButton* button : channels_->buttons()) delete button;
        for (int ch = 0; ch < count; ++ch) {
            auto* button = new QRadioButton(QString::number(ch + 1), gbChannels_);
            // Example: ch 0 gives the object name rbChannel1 and the accessible name "Канал 1".
            NameControl(button, ("rbChannel" + std::to_string(ch + 1)).c_str(),
                        QStringLiteral("Канал %1").arg(ch + 1));
            channels_->addButton(button, ch);
            gbChannels_->layout()->addWidget(button);
        }
    }
    // A value whose last read failed is shown in red.
    SetTextColor(edtAutoCirc_, read.AutoCirculationsOk ? QColor() : QColor(Qt::red));
    SetTextColor(edtZeroOffset_, read.ZeroOffsetsOk ? QColor() : QColor(Qt::red));
    // Re-shows the stored channel so its check and values follow the new buttons and reads.
    ShowChannel(shownChannel_);
}

void TSetFzFrm::Apply(const TSetupOutcome& outcome) {
    // The outputs button follows every outcome even when this page is not current; the wizard's
    // buttons and hint change only while it is.
    btnSetOuts_->setEnabled(outcome.UniversalOutputs);
    TMainForm* form = MainForm();
    if (!form || form->CurrentPage() != this) return;
    form->SetNextEnabled(outcome.Next);
    form->SetPrevEnabled(outcome.Prev);
    form->SetHint(outcome.Hint);
}

void TSetFzFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    // The choice may have changed without the page (the next flowmeter starts without one).
    ShowCurrentSource();
    // Next and Prev stay disabled while the slots are read and the setup runs.
    Apply({});
    // The slots are read here as well as on the current-output calibration page, so the
    // choice of the current source follows the flowmeter connected now.
    fz_.ReadSlots();
    // The current-source box is shown only for a flowmeter with a slot of type 1 or 2.
    gbCurrent_->setVisible(HasCurrentCapableSlot(fz_.Values().SlotTypes));
    const TSetupOutcome outcome = EnterSetup(fz_, dialogs_);
    ShowChannels(outcome.Channels);
    Apply(outcome);
}

void TSetFzFrm::ReadChannels() {
    const TSetupOutcome outcome = ReadSetupChannels(fz_);
    ShowChannels(outcome.Channels);
    Apply(outcome);
}

void TSetFzFrm::PickChannel(int channel) {
    TSetupOutcome waiting;
    // Only Prev stays enabled during the switch, and the channel buttons are disabled so that a
    // second pick cannot start.
    waiting.Prev = true;
    Apply(waiting);
    gbChannels_->setEnabled(false);
    const TSetupOutcome outcome = SwitchChannel(fz_, channel);
    gbChannels_->setEnabled(true);
    Apply(outcome);
}

void TSetFzFrm::ChooseCurrentSource(int index) {
    // A negative index picks nothing and is ignored.
    if (index < 0) return;
    const QString refusal = context_.SelectCurrentSource(index);
    // A non-empty text is a refusal to tell the operator; either way the box is then reset to the
    // choice actually in force.
    if (!refusal.isEmpty()) dialogs_.Tell(refusal);
    ShowCurrentSource();
}

void TSetFzFrm::ShowCurrentSource() {
    cbxCurrent_->setCurrentIndex(context_.Current().Source);
    // The outputs button is shown only in adapter mode; whether it is enabled comes from Apply.
    btnSetOuts_->setVisible(context_.Current().AdapterMode);
}

void TSetFzFrm::ShowOutputsDialog() {
    // The dialog is prepared with the current values each time, so it matches the channels and
    // slots of the flowmeter connected now.
    outputsDialog_->Prepare(fz_.Values().ChannelCount, fz_.Values().SlotTypes);
    outputsDialog_->exec();
}

bool TSetFzFrm::IsReady() {
    TMainForm* form = MainForm();
    // This page is ready exactly when the page for TPageId::FzFrm reports ready.
    return form && form->Page(TPageId::FzFrm)->IsReady();
}

}  // namespace trelon::wizard
