// What the current meter and pulse counter pages share: the device selector, a group of the
// four channels (inputs) with the radio buttons choosing the one the flowmeter is wired to
// and the activity indicator, the instruction, "Чтение" and "Стоп", and the auto mode
// controls, which exist hidden. The group is disabled until a device is chosen. Each page
// fills the group's rows and says what its buttons and its link do.
#pragma once

#include <array>

#include "base_frame.h"
#include "ipt_usi_map.h"
#include "meter_reading.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace trelon::wizard {

class TDeviceSelector;
class TMeter;
class TOperatorDialogs;

// The names and texts that tell the pages apart.
struct TMeterPageTexts {
    const char* FrameName;  // also the settings section
    QString Caption;
    const char* SelectorName;
    QString SelectorCaption;
    const char* IndexKey;  // the selector's index in the settings
    const char* GroupName;
    QString GroupTitle;
    const char* RadioPrefix;  // the channel buttons: prefix and 0..3
    const char* IndicatorName;
    QString Instruction;
    QString NotReadyLog;
    QString NotReadyMessage;
};

class TMeterFrm : public TBaseFrame {
    Q_OBJECT
  public:
    // 1..4, as the radio buttons chose it.
    int SelectedChannel() const;

    // Refills the selector only.
    void Enter(QWidget* container) override;
    // Linked and connected; otherwise the log line and the page shown.
    bool IsReady() override;
    // The operator is told when the page is not ready.
    bool RunAuto() override;
    void LinkChanged(QObject* link, bool connected) override;
    void DeviceRemoved(QObject* link) override;
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;

  protected:
    TMeterFrm(TMeter& meter, int kind, const TMeterPageTexts& texts, TOperatorDialogs& dialogs,
              QWidget* parent);

    // The group's grid, for the page's rows of the channels.
    QGridLayout& Rows() const { return *rows_; }
    QRadioButton* ChannelButton(int channel) const { return channelButtons_[channel - 1]; }
    QLabel* Indicator() const { return indicator_; }
    TDeviceSelector& Selector() const { return *selector_; }
    void ShowButtons(const TReadingButtons& buttons);

    // "Чтение" and "Стоп" clicked.
    virtual void StartClicked() = 0;
    virtual void StopClicked() = 0;
    // The page's own link changed, or the page was bound to it.
    virtual void OwnLinkChanged(bool connected) = 0;
    // A reading of the four channels arrived.
    virtual void ShowReading() = 0;

  private:
    void BuildControls();
    void Chosen();
    void SelectChannel(int channel);

    TMeter& meter_;
    TOperatorDialogs& dialogs_;
    TMeterPageTexts texts_;
    TDeviceSelector* selector_;
    QComboBox* selectorBox_;
    QGroupBox* group_;
    QGridLayout* rows_;
    QButtonGroup* channels_;
    std::array<QRadioButton*, kMeterChannels> channelButtons_{};
    QLabel* indicator_;
    QPushButton* btnStart_;
    QPushButton* btnStop_;
    QCheckBox* chbMetrovik_;
};

}  // namespace trelon::wizard
