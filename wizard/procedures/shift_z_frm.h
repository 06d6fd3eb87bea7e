// TShiftZFrm "Калибровка нуля": the zero calibration of the flowmeter's current channel. It
// is no page of the wizard's list: the flowmeter setup page's command runs it, and its own
// button "Расчет смещения нуля" starts it. It shows the run: the grid of the two points,
// the channel and the mode, the offset computed and read back, the flows, the point's
// countdown, and "стоп".
#pragma once

#include "base_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace trelon::wizard {

class TFlowmeter;
class TPointProgress;
class TVerificationContext;
class TZeroCalibrationRun;
class TZeroGridModel;

class TShiftZFrm : public TBaseFrame {
    Q_OBJECT
  public:
    // run: the program's zero calibration, which the setup page's command starts as well.
    TShiftZFrm(TVerificationContext& context, TZeroCalibrationRun& run, QWidget* parent = nullptr);

    TZeroCalibrationRun& Run() const { return run_; }
    TZeroGridModel& Grid() const { return *grid_; }

    void ShowChannel(int channel);
    void ShowMode(int mode);

    void Enter(QWidget* container) override;
    // The flowmeter and simulator pages are ready and no calibration runs.
    bool IsReady() override;
    bool IsDone() const override;
    // "Расчет смещения нуля" may start a run while the link is connected.
    void LinkChanged(QObject* link, bool connected) override;
    bool RunAuto() override;
    void DeviceRemoved(QObject*) override { SetPrepared(false); }
    void StopWork() override;

  private:
    void BuildControls();
    void ShowNavigation(bool prev, bool next);
    void UpdateEnabled();

    TVerificationContext& context_;
    TFlowmeter& fz_;
    TZeroCalibrationRun& run_;
    TZeroGridModel* grid_;
    int shownChannel_ = -1;
    bool linkConnected_ = true;  // as the last link change said
    QLabel* lblChannel_;
    QLabel* lblMode_;
    QLabel* lblOffset_;
    QLineEdit* edtSimulated_;
    QLineEdit* edtMeasured_;
    QTableView* view_;
    TPointProgress* progress_;
    QPushButton* btnStart_;
    QPushButton* btnStop_;
};

}  // namespace trelon::wizard
