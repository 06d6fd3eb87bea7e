// One group "Призма N" of the prism settings page: the designation, amplitude, comparator,
// sensitivity and inversion of the prism of channel N, and its "Записать" button.
#pragma once

#include <QGroupBox>

#include "prism_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace trelon::wizard {

class TPrismGroup : public QGroupBox {
    Q_OBJECT
  public:
    // number: 1 to 4; it ends the names of the group's controls.
    TPrismGroup(int number, QWidget* parent = nullptr);

    TPrismSettings Settings() const;
    void SetSettings(const TPrismSettings& prism);

  signals:
    void WriteClicked();

  private:
    QLineEdit* edtName_;
    QComboBox* cbxAmplitude_;
    QComboBox* cbxComparator_;
    QButtonGroup* sensitivity_;
    QCheckBox* chbInversion_;
    QPushButton* btnWrite_;
};

}  // namespace trelon::wizard
