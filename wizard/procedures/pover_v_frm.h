// TPoverVFrm "Поверка по объему": the seventh wizard page. It shows the verification by
// volume of the flowmeter's current channel: the results grid of its three columns, the
// simulated and measured volumes, the current, the pulse counter's counts (only away from
// a metrologist's workplace), a warning when no pulses arrive, and the progress of the
// accumulation with the live chart of its samples. Entering it runs the verification unless
// it is done for the channel shown; a completed run hands over to the report page.
#pragma once

#include "verification_frame.h"
#include "volume_verification.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

namespace trelon::wizard {

class TOperatorDialogs;
class TSampleChart;
class TSetupPoverVForm;
class TVolumeResultsModel;

class TPoverVFrm : public TVerificationFrame {
    Q_OBJECT
  public:
    // run: the program's verification by volume, which the page shows and starts; dialogs:
    // the settings dialog tells the operator through them which value it refuses.
    TPoverVFrm(TVerificationContext& context, TVolumeVerification& run, TOperatorDialogs& dialogs,
               QWidget* parent = nullptr);

    TVolumeVerification& Run() { return run_; }
    TVolumeResultsModel& Results() const { return *results_; }
    TSetupPoverVForm& SetupForm() const { return *setupForm_; }
    TSampleChart& Chart() const { return *chart_; }

    void Enter(QWidget* container) override;
    // The flowmeter and the simulator connected, and no run under way.
    bool IsReady() override;
    bool RunAuto() override;
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;

  protected:
    void ExecSetup() override;

  private:
    void BuildControls();
    QGroupBox* BuildPulseCounts();
    void ConnectChart();
    // The chart of column 0..2 from the start of its accumulation; -1 clears it.
    void StartChart(int column);
    void Repaint();

    TVolumeVerification& run_;
    TVolumeResultsModel* results_;
    QLabel* lblWarning_;
    QTableView* sgResults_;
    QLineEdit* edtSimulatedVolume_;
    QLineEdit* edtMeasuredVolume_;
    QGroupBox* gbCurrent_;
    QLineEdit* edtCurrent_;
    QGroupBox* gbPulse_;
    QLineEdit* edtPulse_;
    QGroupBox* gbUsi_;
    QTableWidget* sgUsi_;
    TSampleChart* chart_;
    TSetupPoverVForm* setupForm_;
};

}  // namespace trelon::wizard
