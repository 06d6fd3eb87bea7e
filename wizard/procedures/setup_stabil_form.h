// TSetupStabilForm "Параметры": the settings dialog of the verification by flow rate. The
// three points can be changed, the settling and measuring times are shown only. "Принять"
// closes it only when the points increase; "Отмена" closes it as it is.
#pragma once

#include <QDialog>
#include <array>

#include "flow_point.h"

class QLineEdit;

namespace trelon::wizard {

class TOperatorDialogs;

class TSetupStabilForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSetupStabilForm(TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    void SetSettings(const TFlowSettings& settings);
    // The settings as last accepted.
    const TFlowSettings& Settings() const { return settings_; }
    // "Принять": the texts converted; refused with a message unless the points increase.
    void Accept();

  private:
    TOperatorDialogs& dialogs_;
    TFlowSettings settings_;
    std::array<QLineEdit*, 3> points_{};
    QLineEdit* settling_;
    QLineEdit* measuring_;
};

}  // namespace trelon::wizard
