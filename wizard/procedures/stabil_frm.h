// TStabilFrm "Поверка по расходу": the page of the verification by flow rate. It starts the
// run on entering (unless done) or with its Start button, shows the results grid over the
// run's point records, the channel and the mode, the zero offset read back, the current
// while a current output is used, the progress of the point and the live chart of its
// samples; "стоп" stops the run. Its settings are the points and the two times.
#pragma once

#include "flow_point.h"
#include "verification_frame.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace trelon::wizard {

class TFlowResultsModel;
class TFlowVerification;
class TOperatorDialogs;
class TSampleChart;
class TSetupStabilForm;

class TStabilFrm : public TVerificationFrame {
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

    void Enter(QWidget* container) override;
    bool IsReady() override;
    bool RunAuto() override;
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;

  protected:
    void ExecSetup() override;
    void ShowBusy(bool busy) override;

  private:
    void BuildControls();
    void ConnectRun();
    void ApplySettings(const TFlowSettings& settings);

    TFlowVerification& verification_;
    TFlowResultsModel* model_;
    TSetupStabilForm* setup_;
    QLabel* lblZeroOffset_;
    QTableView* grid_;
    QGroupBox* gbCurrent_;
    QLineEdit* edtCurrent_;
    TSampleChart* chart_;
};

}  // namespace trelon::wizard
