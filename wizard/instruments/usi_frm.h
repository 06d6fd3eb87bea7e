// TUsiFrm "Фрейм УСИ" on the tab "УСИ": the pulse counter that counts the pulses of the
// flowmeter's pulse outputs. The operator chooses the counter and the input the pulse
// output is wired to, watches the counts, resets them and switches each input between
// passive and active.
#pragma once

#include "meter_frm.h"

class QLineEdit;

namespace trelon::wizard {

class TInputPanel;
class TPulseCounter;
class TVerificationContext;

class TUsiFrm : public TMeterFrm {
    Q_OBJECT
  public:
    TUsiFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    TPulseCounter& Counter() const { return usi_; }

  private:
    void BuildRows();
    void StartClicked() override;
    void StopClicked() override;
    // The link setup page is told too: the page is ready while its link is connected.
    void OwnLinkChanged(bool connected) override;
    void ShowReading() override;
    void ShowInputStates();

    TPulseCounter& usi_;
    std::array<QLineEdit*, kMeterChannels> edits_{};
    std::array<TInputPanel*, kMeterChannels> panels_{};
};

}  // namespace trelon::wizard
