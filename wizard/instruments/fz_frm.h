// TFzFrm "Расходомер - общие": the third wizard page. The operator picks the flowmeter
// found on the link setup page, reads its identity (serial numbers, clock, model), writes
// serial numbers and the clock, and enters the request number of the verification job.
// Next is possible once the identity is known and the request number is valid. The page
// also returns the flowmeter to working mode when the program closes.
#pragma once

#include "base_frame.h"
#include "working_mode.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TDeviceSelector;
class TFlowmeter;
class TVerificationContext;

class TFzFrm : public TBaseFrame, public TWorkingModeControl {
    Q_OBJECT
  public:
    explicit TFzFrm(TVerificationContext& context, QWidget* parent = nullptr);

    TFlowmeter& Flowmeter() const { return fz_; }
    // "Считать": the device clock, both serial numbers and the model.
    void ReadDeviceInfo();

    void Enter(QWidget* container) override;
    bool IsReady() override;
    void LinkChanged(QObject* link, bool connected) override;
    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject* link) override;
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;
    // The serial number and model go into the report with the report's macros, which the
    // report workbook does not offer yet: nothing is written.

    bool ReadMode(int& mode) override;
    bool WriteMode(bool verification) override;
    bool WaitForMode(bool verification, int seconds) override;

  private:
    void BuildControls();
    void ConnectDevice();
    void ShowIdentity();
    void ShowConnected(bool connected);
    void RequestNumberChanged(const QString& text);
    void FactoryNumberChanged(const QString& text);
    void WriteSerial(bool secondary);
    // Next and the hint, while the page is the current one.
    void UpdateNext();

    TFlowmeter& fz_;
    TDeviceSelector* selector_;
    QComboBox* cbxFz_;
    QLineEdit* edtZayav_;
    QLineEdit* edtNumbV_;
    QPushButton* btnWriteV_;
    QLineEdit* edtNumbP_;
    QPushButton* btnWriteP_;
    QLineEdit* edtDate_;
    QPushButton* btnWriteDate_;
    QLineEdit* edtXx_;
    QPushButton* btnRead_;
    QLineEdit* edtZavodN_;
};

}  // namespace trelon::wizard
