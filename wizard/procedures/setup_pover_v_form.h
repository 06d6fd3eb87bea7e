// TSetupPoverVForm "Параметры": the settings of the verification by volume, the volume and
// the flow it is simulated at and the settling time of the flow, as plain numbers. "Принять"
// takes them when each is a number (the flow and volume reals, the time a whole number);
// "Отмена" changes nothing.
#pragma once

#include <QDialog>

#include "volume_verification.h"

class QLineEdit;

namespace trelon::wizard {

class TSetupPoverVForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSetupPoverVForm(QWidget* parent = nullptr);

    void SetSettings(const TVolumeSettings& settings);
    // The settings the fields hold; none when a field is not a number.
    std::optional<TVolumeSettings> Settings() const;

    void accept() override;

  private:
    QLineEdit* edtObjem_;
    QLineEdit* edtRashod_;
    QLineEdit* edtCountStepSZ_;
};

}  // namespace trelon::wizard
