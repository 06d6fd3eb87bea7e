// TIptFrm "Фрейм ИПТ" on the tab "ИПТ": the current meter that measures the flowmeter's
// current outputs. The operator chooses the meter and the channel its current output is
// wired to, and starts and stops a periodic reading of the four currents.
#pragma once

#include "meter_frm.h"

class QLineEdit;

namespace trelon::wizard {

class TCurrentMeter;
class TVerificationContext;

class TIptFrm : public TMeterFrm {
    Q_OBJECT
  public:
    TIptFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    TCurrentMeter& Meter() const { return ipt_; }

  private:
    void StartClicked() override;
    void StopClicked() override;
    void OwnLinkChanged(bool connected) override;
    void ShowReading() override;

    TCurrentMeter& ipt_;
    std::array<QLineEdit*, kMeterChannels> edits_{};
};

}  // namespace trelon::wizard
