// TFormSetOuts "Настройка импульсных выходов": reads the flowmeter's nine outputs and makes
// a chosen one a pulse output of a channel. Output 0 is the main output; the universal
// outputs of a slot can be set only when the slot is universal. A read or a write waits
// for the flowmeter; meanwhile the dialog is busy and starts no other.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "fz_rules.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace trelon::wizard {

class TFlowmeter;
class TOperatorDialogs;
class TOutputRowView;

class TFormSetOuts : public QDialog {
    Q_OBJECT
  public:
    TFormSetOuts(TFlowmeter& fz, TOperatorDialogs& dialogs, QWidget* parent = nullptr);
    ~TFormSetOuts() override;

    // For the flowmeter's channel count (the channel lists are refilled only when it
    // changed) and its slot types.
    void Prepare(int channelCount, const std::array<int, fz::kSlots>& slotTypes);
    // "Считать": all outputs.
    void ReadOutputs();
    // The write button of the output.
    void WriteOutput(int output);
    bool IsBusy() const { return busy_; }
    TOutputRowView& Row(int output) { return *rows_[size_t(output)]; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    // True, with "подождите... занято", while a read or a write is waiting.
    bool RefusedAsBusy();
    void SetBusy(bool busy);

    TFlowmeter& fz_;
    TOperatorDialogs& dialogs_;
    std::array<std::unique_ptr<TOutputRowView>, fz::kOutputs> rows_;
    std::array<QGroupBox*, fz::kSlots> slotGroups_{};
    std::array<int, fz::kSlots> slotTypes_{};
    int channelCount_ = -1;
    bool busy_ = false;
    QPushButton* btnRead_;
    QLabel* lblBusy_;
};

}  // namespace trelon::wizard
