// TPrizmFrm "Фрейм настройки призм": the settings of the four prisms (one per channel) on
// the hidden tab "Призмы". The verification procedures write a channel's prism before
// verifying it when the project uses one prism per channel.
#pragma once

#include <array>

#include "base_frame.h"
#include "prism_settings.h"

namespace trelon::wizard {

class TFlowmeter;
class TPrismGroup;
class TVerificationContext;

class TPrizmFrm : public TBaseFrame {
    Q_OBJECT
  public:
    explicit TPrizmFrm(TVerificationContext& context, QWidget* parent = nullptr);

    // Writes the prism of the channel (0 to 3) into the flowmeter: the group's "Записать".
    bool WritePrismSettings(int channel);
    // "Считать": the settings the flowmeter has, into the groups.
    void ReadPrismSettings();
    TPrisms Prisms() const;
    void SetPrisms(const TPrisms& prisms);

    // The tab shows the page: nothing to do on entering.
    void Enter(QWidget*) override {}
    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject*) override {}
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;

  private:
    TFlowmeter& fz_;
    std::array<TPrismGroup*, fz::kChannels> groups_{};
};

}  // namespace trelon::wizard
