// TSetFzFrm "Настройка расходомера": the fifth wizard page. Entering it brings the
// flowmeter into verification mode and to its first channel; the page shows the channels,
// the mode and the current channel's autocirculation count and zero offset, and offers the
// choice of the current source the procedures check (kept in the verification context).
// For a current adapter it opens the pulse-outputs dialog. Next is possible in
// verification mode.
#pragma once

#include "base_frame.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TFlowmeter;
class TFormSetOuts;
class TOperatorDialogs;
class TVerificationContext;
struct TChannelsRead;
struct TSetupOutcome;

class TSetFzFrm : public TBaseFrame {
    Q_OBJECT
  public:
    TSetFzFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    // The channel and the mode as the flowmeter reports them.
    void ShowChannel(int channel);
    void ShowMode(int mode);
    // "Считать": the channels read again.
    void ReadChannels();
    // The operator picked a channel in "Каналы".
    void PickChannel(int channel);
    // The hidden mode command: verification from working mode and back.
    void ChangeMode();
    // The operator chose an entry of "Источник тока": into the context's setup.
    void ChooseCurrentSource(int index);
    // "Настроить универсальные выходы": the dialog, modal.
    void ShowOutputsDialog();
    TFormSetOuts& OutputsDialog() const { return *outputsDialog_; }

    void Enter(QWidget* container) override;
    // Ready when the flowmeter page is.
    bool IsReady() override;
    // The zero calibration it runs arrives with the zero-offset page: nothing yet.
    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject*) override { SetPrepared(false); }
    // The current range goes into the report with a report macro, which the report
    // workbook does not offer yet: nothing is written.
    void WriteReport(TReportWorkbook&) override {}

  private:
    void BuildControls();
    QGroupBox* BuildCurrentSource();
    void ShowChannels(const TChannelsRead& read);
    void Apply(const TSetupOutcome& outcome);

    TVerificationContext& context_;
    TFlowmeter& fz_;
    TOperatorDialogs& dialogs_;
    int shownChannel_ = -1;
    int shownMode_ = 0;
    QGroupBox* gbChannels_;
    QButtonGroup* channels_;
    QLabel* lblMode_;
    QLineEdit* edtAutoCirc_;
    QLineEdit* edtZeroOffset_;
    QPushButton* btnRead_;
    QPushButton* btnMode_;  // hidden, as the service commands are
    QGroupBox* gbCurrent_;
    QComboBox* cbxCurrent_;
    QPushButton* btnSetOuts_;
    TFormSetOuts* outputsDialog_;
};

}  // namespace trelon::wizard
