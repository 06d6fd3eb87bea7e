// TCalibFrm "Настройка периферии": the fourth wizard page. It shows and sets the types of
// the flowmeter's two additional slots and calibrates the output of a current slot: the
// four points' measured currents with the results of their writes (or the values read
// back), the point's progress and "Стоп". The page only shows its run; entering it reads
// the slots and calibrates when the page is not done.
#pragma once

#include <array>

#include "base_frame.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TCurrentCalibrationRun;
class TPointProgress;

class TCalibFrm : public TBaseFrame {
    Q_OBJECT
  public:
    // run: the program's calibration, which the page shows and starts.
    explicit TCalibFrm(TCurrentCalibrationRun& run, QWidget* parent = nullptr);

    TCurrentCalibrationRun& Run() const { return run_; }

    void Enter(QWidget* container) override;
    bool IsDone() const override;
    bool RunAuto() override;
    void DeviceRemoved(QObject* link) override;
    // Nothing of this page goes into the report.
    void StopWork() override;

  private:
    void BuildControls();
    QGroupBox* BuildSlotGroup(int slot);
    QGroupBox* BuildPoints();
    void ShowSlots(int type1, int type2, int currentSlot);
    void ShowPointsCleared();
    void ShowNavigation(bool prev, bool next);
    void ShowHint(const QString& hint);
    // What may be clicked, from the run's state.
    void UpdateEnabled();

    TCurrentCalibrationRun& run_;
    bool groupsEnabled_ = false;
    std::array<QGroupBox*, 2> slotGroups_{};
    std::array<QButtonGroup*, 2> slotTypes_{};
    QPushButton* btnReadSlots_;
    std::array<QPushButton*, 2> btnCalibrate_{};
    QGroupBox* gbPoints_;
    std::array<QLineEdit*, 4> pointValues_{};
    std::array<QLabel*, 4> pointStatuses_{};
    TPointProgress* progress_;
    QPushButton* btnStop_;
    QPushButton* btnReadBack_;
};

}  // namespace trelon::wizard
