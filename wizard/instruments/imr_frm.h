// TImrFrm on the tab "ИМР": the flow simulator of the rig. The operator chooses the
// simulator and counts its autocirculations; the page shows its status and the flow it
// simulates, as the verification procedures drive it.
#pragma once

#include "base_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TDeviceSelector;
class TFlowSimulator;
class TVerificationContext;

class TImrFrm : public TBaseFrame {
    Q_OBJECT
  public:
    explicit TImrFrm(TVerificationContext& context, QWidget* parent = nullptr);

    TFlowSimulator& Simulator() const { return imr_; }

    // Refills the selector only.
    void Enter(QWidget* container) override;
    // Linked and connected; otherwise the log line and the page shown.
    bool IsReady() override;
    void LinkChanged(QObject* link, bool connected) override;
    bool RunAuto() override { return false; }
    // Whatever the link: unbound, the selector emptied, "Подсчитать" disabled.
    void DeviceRemoved(QObject* link) override;
    void LoadSettings(const TIniFile& ini) override;

  private:
    void BuildControls();
    void ConnectDevice();
    void Chosen();

    TFlowSimulator& imr_;
    TDeviceSelector* selector_;
    QComboBox* cbxImr_;
    QLineEdit* edtAc_;
    QPushButton* btnCount_;
    QLineEdit* edtRashQImit_;
    QLabel* lblDelay_;
    QLabel* lblStat_;
};

}  // namespace trelon::wizard
