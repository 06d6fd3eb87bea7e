// TSetFzFrm "Настройка расходомера": the fifth wizard page. Entering it brings the
// flowmeter into verification mode and to its first channel; the page shows the channels,
// the mode and the current channel's autocirculation count and zero offset, and offers the
// choice of the current source the procedures check (kept in the verification context).
// For a current adapter it opens the pulse-outputs dialog. Next is possible in
// verification mode. Its hidden service commands run the program's procedures: the zero
// calibration of the current channel (also its RunAuto) and the stability check of all
// channels through the flow-rate run.
#pragma once

#include <functional>

#include "base_frame.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TFlowVerification;
class TFlowmeter;
class TFormSetOuts;
class TOperatorDialogs;
class TVerificationContext;
class TZeroCalibrationRun;
struct TChannelsRead;
struct TSetupOutcome;

class TSetFzFrm : public TBaseFrame {
    Q_OBJECT
  public:
    // zero and flow: the program's runs the hidden commands start.
    TSetFzFrm(TVerificationContext& context, TOperatorDialogs& dialogs, TZeroCalibrationRun& zero,
              TFlowVerification& flow, QWidget* parent = nullptr);

    // The channel and the mode as the flowmeter reports them.
    void ShowChannel(int channel);
    void ShowMode(int mode);
    // "Считать": the channels read again.
    void ReadChannels();
    // The operator picked a channel in "Каналы".
    void PickChannel(int channel);
    // The hidden mode command: verification from working mode and back.
    void ChangeMode();
    // The hidden "Калибровать ноль": the zero calibration of the current channel, tried
    // again while the operator wants; true when it was calibrated.
    bool CalibrateZero();
    // The hidden "Проверка стабильности": the flow-rate verification of every channel in
    // turn; true when every channel's run completed.
    bool CheckStability();
    // The operator chose an entry of "Источник тока": into the context's setup.
    void ChooseCurrentSource(int index);
    // "Настроить универсальные выходы": the dialog, modal.
    void ShowOutputsDialog();
    TFormSetOuts& OutputsDialog() const { return *outputsDialog_; }

    void Enter(QWidget* container) override;
    // Ready when the flowmeter page is.
    bool IsReady() override;
    // The zero calibration of the current channel.
    bool RunAuto() override { return CalibrateZero(); }
    void DeviceRemoved(QObject*) override { SetPrepared(false); }
    // The current range goes into the report with a report macro, which the report
    // workbook does not offer yet: nothing is written.

  private:
    void BuildControls();
    QGroupBox* BuildCurrentSource();
    // The context's current source and the adapter's outputs button with it.
    void ShowCurrentSource();
    void ShowChannels(const TChannelsRead& read);
    void Apply(const TSetupOutcome& outcome);
    // Runs a hidden procedure command, refused while one runs; the commands and what sends
    // requests of its own are disabled meanwhile.
    bool RunCommand(const std::function<bool()>& command);
    void ShowCommandBusy();

    TVerificationContext& context_;
    TFlowmeter& fz_;
    TOperatorDialogs& dialogs_;
    TZeroCalibrationRun& zero_;
    TFlowVerification& flow_;
    int shownChannel_ = -1;
    int shownMode_ = 0;
    bool commandBusy_ = false;
    QGroupBox* gbChannels_;
    QButtonGroup* channels_;
    QLabel* lblMode_;
    QLineEdit* edtAutoCirc_;
    QLineEdit* edtZeroOffset_;
    QPushButton* btnRead_;
    QPushButton* btnMode_;  // hidden, as the service commands are
    QPushButton* btnCalibZero_;
    QPushButton* btnStability_;
    QGroupBox* gbCurrent_;
    QComboBox* cbxCurrent_;
    QPushButton* btnSetOuts_;
    TFormSetOuts* outputsDialog_;
};

}  // namespace trelon::wizard
