// TSetupPoverVForm "Параметры": the settings of the verification by volume, the volume and
// the flow it is simulated at and the settling time of the flow, as plain numbers. "Принять"
// takes them when each holds its kind of number (the flow and volume above 0, the time whole
// seconds); otherwise the operator is told which field holds what it may not, and the
// dialog stays with that field chosen. "Отмена" changes nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <utility>

#include "volume_verification.h"

class QLineEdit;

namespace trelon::wizard {

class TOperatorDialogs;

class TSetupPoverVForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSetupPoverVForm(TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    void SetSettings(const TVolumeSettings& settings);
    // The settings the fields hold; none when a field does not hold its kind of number.
    std::optional<TVolumeSettings> Settings() const;
    // The message about the first field refused and that field; none when all are taken.
    std::optional<std::pair<QString, QLineEdit*>> Refusal() const;

    void accept() override;

  private:
    TOperatorDialogs& dialogs_;
    QLineEdit* edtObjem_;
    QLineEdit* edtRashod_;
    QLineEdit* edtCountStepSZ_;
};

}  // namespace trelon::wizard
