/*
 * Holds the behaviour the current meter and pulse counter pages share on top of TBaseFrame. The
 * constructor builds the controls, then creates the device selector over the combo box and listens
 * to it and to the meter; a concrete page adds its channel rows and implements the start, stop,
 * link and reading hooks. Choosing a device enables the channel group and sets the buttons from
 * the link, and removal of the page's device resets them. The selected channel, the device and the
 * hidden auto flag go to and come from the settings section named after the frame.
 */
#include "meter_frm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls.h"
#include "device_selector.h"
#include "ini_file.h"
#include "log_frame.h"
#include "meters_base.h"
#include "operator_dialogs.h"

namespace trelon::wizard {

TMeterFrm::TMeterFrm(TMeter& meter, int kind, const TMeterPageTexts& texts,
                     TOperatorDialogs& dialogs, QWidget* parent)
    : TBaseFrame(parent), meter_(meter), dialogs_(dialogs), texts_(texts) {
    SetFrameName(QString::fromLatin1(texts_.FrameName));
    SetCaption(texts_.Caption);
    // The controls must exist first: the selector is built over selectorBox_, and its Changed
    // reaches Chosen, which uses group_.
    BuildControls();
    selector_ = new TDeviceSelector(*this, *selectorBox_, kind, meter_);
    connect(selector_, &TDeviceSelector::Changed, this, &TMeterFrm::Chosen);
    // Every reading updates the activity indicator before the page shows its values.
    connect(&meter_, &TMeter::ValuesRead, this, [this] {
        indicator_->setText(ActivityText(meter_.ActivityStep()));
        ShowReading();
    });
    // Default buttons until a device is chosen.
    ShowButtons({});
}

void TMeterFrm::BuildControls() {
    auto* selectorLabel = Named(new QLabel(texts_.SelectorCaption, this), "lblDevice");
    selectorBox_ = Named(new QComboBox(this), texts_.SelectorName, texts_.SelectorCaption);
    selectorLabel->setBuddy(selectorBox_);
    auto* selectorRow = new QHBoxLayout;
    selectorRow->addWidget(selectorLabel);
    selectorRow->addWidget(selectorBox_, 1);

    group_ = Named(new QGroupBox(texts_.GroupTitle, this), texts_.GroupName);
    group_->setEnabled(false);
    rows_ = new QGridLayout(group_);
    channels_ = new QButtonGroup(this);
    for (int ch = 1; ch <= kMeterChannels; ++ch) {
        auto* button = new QRadioButton(group_);
        NameControl(button, (texts_.RadioPrefix + std::to_string(ch - 1)).c_str(),
                    QStringLiteral("Канал %1").arg(ch));
        // Button ids are the channel numbers 1 to 4, so idClicked passes the channel straight to
        // SelectChannel, while object names count from 0, as rbi0 to rbi3 on the current meter
        // page.
        channels_->addButton(button, ch);
        channelButtons_[size_t(ch - 1)] = button;
    }
    channelButtons_[0]->setChecked(true);
    indicator_ = Named(new QLabel(ActivityText(0), group_), texts_.IndicatorName,
                       QStringLiteral("Активность"));

    auto* instruction = Named(new QLabel(DisplayLines(texts_.Instruction), this), "lblInstruction");
    btnStart_ = Named(new QPushButton(QStringLiteral("Чтение"), this), "BtnStart");
    btnStop_ = Named(new QPushButton(QStringLiteral("Стоп"), this), "BtnStop");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);

    // The auto mode: kept in the settings, not offered.
    auto* lblRegime = Named(new QLabel(QStringLiteral("Текущий режим:"), this), "lblRegime");
    auto* lblManual = Named(new QLabel(QStringLiteral("РУЧНОЙ"), this), "lblManual");
    chbMetrovik_ = Named(new QCheckBox(this), "chbMetrovik", QStringLiteral("Авто"));
    // Though hidden, the check box still carries the Auto value through SaveSettings and
    // LoadSettings.
    for (QWidget* hidden : {static_cast<QWidget*>(lblRegime), static_cast<QWidget*>(lblManual),
                            static_cast<QWidget*>(chbMetrovik_)})
        hidden->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(selectorRow);
    layout->addWidget(group_);
    layout->addWidget(instruction);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(channels_, &QButtonGroup::idClicked, this, &TMeterFrm::SelectChannel);
    connect(btnStart_, &QPushButton::clicked, this, [this] { StartClicked(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { StopClicked(); });
    connect(chbMetrovik_, &QCheckBox::toggled, this, &TMeterFrm::SetAuto);
}

int TMeterFrm::SelectedChannel() const {
    return meter_.SelectedChannel();
}

void TMeterFrm::SelectChannel(int channel) {
    // The radio is checked only when the meter accepts the channel; this is how a loaded setting
    // reaches the buttons.
    if (!meter_.SelectChannel(channel)) return;
    channelButtons_[size_t(channel - 1)]->setChecked(true);
}

void TMeterFrm::ShowButtons(const TReadingButtons& buttons) {
    btnStart_->setEnabled(buttons.Start);
    btnStop_->setEnabled(buttons.Stop);
}

// The selector's change: with a device, the buttons as for the choice and then as the
// binding reported the link, the group enabled and the link setup page told.
void TMeterFrm::Chosen() {
    const bool bound = meter_.Link() != nullptr;
    group_->setEnabled(bound);
    if (!bound) return;
    ShowButtons(ButtonsOfLink(meter_.IsConnected()));
    OwnLinkChanged(meter_.IsConnected());
    selector_->ReportReady(true);
}

void TMeterFrm::Enter(QWidget*) {
    selector_->Refill();
}

bool TMeterFrm::IsReady() {
    if (meter_.IsConnected()) return true;
    AddLog(texts_.NotReadyLog);
    ShowPage();
    return false;
}

bool TMeterFrm::RunAuto() {
    if (IsReady()) return true;
    // IsReady has already logged and shown the page; the dialog is added for the auto run.
    dialogs_.Tell(texts_.NotReadyMessage);
    return false;
}

void TMeterFrm::LinkChanged(QObject* link, bool connected) {
    // Links of other pages, and a null link, are ignored.
    if (link && link == meter_.Link()) OwnLinkChanged(connected);
}

// The page's own device gone: unbound (its periodic reading freed), the selector emptied,
// the buttons as at start. Another's: the list is filled anew at the next entering.
void TMeterFrm::DeviceRemoved(QObject* link) {
    if (!link || link != meter_.Link()) {
        // Only the prepared flag is cleared; the selector and buttons stay as they are.
        SetPrepared(false);
        return;
    }
    selector_->DeviceRemoved();
    ShowButtons({});
    selector_->ReportReady(false);
}

void TMeterFrm::SaveSettings(TIniFile& ini) {
    const std::string section = texts_.FrameName;
    selector_->Save(ini, section, texts_.IndexKey);
    ini.WriteBool(section, "Auto", chbMetrovik_->isChecked());
    // Stored from 0: channel 3 is written as 2.
    ini.WriteInteger(section, "Canal", SelectedChannel() - 1);
}

void TMeterFrm::LoadSettings(const TIniFile& ini) {
    const std::string section = texts_.FrameName;
    // The device is loaded before the channel, and SelectChannel still asks the meter to accept
    // the channel that was read.
    selector_->Load(ini, section, texts_.IndexKey);
    chbMetrovik_->setChecked(ini.ReadBool(section, "Auto", false));
    SelectChannel(ChannelOfSetting(ini.ReadInteger(section, "Canal", 0)));
}

}  // namespace trelon::wizard
