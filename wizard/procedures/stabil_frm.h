// TStabilFrm "Поверка по расходу": the page of the verification by flow rate. It starts the
// run on entering (unless done) or with its Start button, shows the results grid over the
// run's point records, the channel and the mode, the zero offset read back, the current
// while a current output is used, the progress of the point and the live chart of its
// samples; "стоп" stops the run. Its settings are the points and the two times.
#pragma once

#include "base_frame.h"
#include "flow_point.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace trelon::wizard {

class TFlowResultsModel;
class TFlowVerification;
class TOperatorDialogs;
class TSampleChart;
class TSetupStabilForm;
class TVerificationContext;

class TStabilFrm : public TBaseFrame {
    Q_OBJECT
  public:
    // verification: the program's flow-rate run, which the setup page's stability check
    // runs as well.
    TStabilFrm(TVerificationContext& context, TFlowVerification& verification,
               TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    TFlowVerification& Verification() const { return verification_; }
    TFlowResultsModel& Results() const { return *model_; }
    TSetupStabilForm& SetupDialog() const { return *setup_; }
    const TFlowSettings& Settings() const;

    // The channel and the mode as the flowmeter reports them.
    void ShowChannel(int channel);
    void ShowMode(int mode);
    // "Настройка": the settings dialog, ignored while a run is under way.
    void ShowSetup();

    void Enter(QWidget* container) override;
    bool IsReady() override;
    bool RunAuto() override;
    void DeviceRemoved(QObject*) override { SetPrepared(false); }
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;
    // The report workbook arrives with the report page: nothing is written yet.
    void WriteReport(TReportWorkbook&) override {}
    void StopWork() override;

  private:
    void BuildControls();
    void ConnectRun();
    void ApplySettings(const TFlowSettings& settings);
    void ShowBusy(bool busy);
    void ShowButtons(bool busy);
    void ShowNavigation(bool prev, bool next);

    TVerificationContext& context_;
    TFlowVerification& verification_;
    TFlowResultsModel* model_;
    TSetupStabilForm* setup_;
    QLabel* lblChannel_;
    QLabel* lblMode_;
    QLabel* lblZeroOffset_;
    QTableView* grid_;
    QGroupBox* gbCurrent_;
    QLineEdit* edtCurrent_;
    QProgressBar* progress_;
    TSampleChart* chart_;
    QPushButton* btnStart_;
    QPushButton* btnStop_;
    QPushButton* btnSetup_;
};

// The channel as the page names it: "Первый" to "Четвертый" for 0 to 3, "???" otherwise.
QString ChannelName(int channel);

}  // namespace trelon::wizard
