/*
 * Builds the pulse-output dialog and moves data between its rows and the flowmeter. Prepare stores
 * the slot types and channel count, and showEvent enables the slot groups from them. "Считать"
 * reads every output into the rows, and each row's write button encodes its channel choice and
 * writes it. A busy flag is set around each blocking call, so other reads and writes are refused
 * meanwhile with a note in the busy label.
 */
#include "form_set_outs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"
#include "fz_flowmeter.h"
#include "operator_dialogs.h"
#include "output_row_view.h"
#include "pulse_outputs.h"

namespace trelon::wizard {

namespace {

// The slot type whose universal outputs are editable; a slot of any other type has its group
// disabled in showEvent.
constexpr int kUniversalSlot = 1;

}  // namespace

TFormSetOuts::TFormSetOuts(TFlowmeter& fz, TOperatorDialogs& dialogs, QWidget* parent)
    : QDialog(parent), fz_(fz), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormSetOuts"));
    setWindowTitle(QStringLiteral("Настройка импульсных выходов"));
    BuildControls();
}

TFormSetOuts::~TFormSetOuts() = default;

void TFormSetOuts::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* main = new QGridLayout;
    AddOutputHeader(*main, this);
    // The main output 0 goes in grid row 1, below the header row added just before it.
    rows_[0] = std::make_unique<TOutputRowView>(0, *main, 1, this);
    layout->addLayout(main);
    for (int slot = 0; slot < fz::kSlots; ++slot) {
        const QString caption = QStringLiteral("Универсальные выходы слота %1").arg(slot + 1);
        auto* group = new QGroupBox(caption, this);
        NameControl(group, slot == 0 ? "gbSlot1" : "gbSlot2");
        auto* grid = new QGridLayout(group);
        for (int i = 0; i < kSlotOutputs; ++i) {
            // Universal outputs are numbered after the main one, slot by slot: the first output of
            // the second slot is 1 + kSlotOutputs.
            const int output = 1 + slot * kSlotOutputs + i;
            rows_[size_t(output)] = std::make_unique<TOutputRowView>(output, *grid, i, group);
        }
        slotGroups_[size_t(slot)] = group;
        layout->addWidget(group);
    }
    btnRead_ = Named(new QPushButton(QStringLiteral("Считать"), this), "btnRead");
    auto* btnClose = Named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");
    lblBusy_ = Named(new QLabel(this), "lblBusy", QStringLiteral("Занято"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnRead_);
    bottom->addWidget(lblBusy_, 1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    connect(btnRead_, &QPushButton::clicked, this, &TFormSetOuts::ReadOutputs);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    for (int output = 0; output < fz::kOutputs; ++output)
        connect(rows_[size_t(output)]->Write, &QPushButton::clicked, this,
                [this, output] { WriteOutput(output); });
    QPushButton* mainWrite = rows_[0]->Write;
    // After each toggle of the main output's pulse box, its write button follows the box;
    // showEvent still enables the button on every show, whatever the box says.
    connect(rows_[0]->Pulse, &QCheckBox::toggled, mainWrite, &QPushButton::setEnabled);
}

void TFormSetOuts::Prepare(int channelCount, const std::array<int, fz::kSlots>& slotTypes) {
    slotTypes_ = slotTypes;
    // The rows' SetChannelCount runs only when the count changed; channelCount_ starts at -1, so
    // the first Prepare always runs it.
    if (channelCount == channelCount_) return;
    channelCount_ = channelCount;
    for (auto& row : rows_) row->SetChannelCount(channelCount);
}

void TFormSetOuts::showEvent(QShowEvent* event) {
    // Each show starts unbusy with "Считать" enabled, and the universal groups are enabled from
    // the slot types stored by the last Prepare.
    busy_ = false;
    lblBusy_->clear();
    btnRead_->setEnabled(true);
    rows_[0]->Write->setEnabled(true);
    for (int slot = 0; slot < fz::kSlots; ++slot)
        slotGroups_[size_t(slot)]->setEnabled(slotTypes_[size_t(slot)] == kUniversalSlot);
    QDialog::showEvent(event);
}

bool TFormSetOuts::RefusedAsBusy() {
    if (busy_) lblBusy_->setText(QStringLiteral("подождите... занято"));
    return busy_;
}

void TFormSetOuts::SetBusy(bool busy) {
    busy_ = busy;
    if (!busy) lblBusy_->clear();
}

void TFormSetOuts::ReadOutputs() {
    if (RefusedAsBusy()) return;
    SetBusy(true);
    btnRead_->setEnabled(false);
    const bool ok = ReadAllOutputs(fz_);
    btnRead_->setEnabled(true);
    SetBusy(false);
    if (!ok) {
        dialogs_.Tell(QStringLiteral("Не удалось считать всё. Попробуйте ещё раз"));
        return;
    }
    for (int output = 0; output < fz::kOutputs; ++output)
        rows_[size_t(output)]->Show(OutputRow(fz_.Values(), output));
}

void TFormSetOuts::WriteOutput(int output) {
    if (output < 0 || output >= fz::kOutputs || RefusedAsBusy()) return;
    TOutputRowView& row = *rows_[size_t(output)];
    // A row whose pulse box is unchecked is left unwritten, without a message.
    if (!row.Pulse->isChecked()) return;
    const std::optional<TOutputChannel> choice = row.Choice();
    const std::optional<int> code =
        choice ? EncodeOutputChannel(*choice, channelCount_) : std::nullopt;
    // With no choice, or a choice that does not encode for the channel count, the operator is
    // told, and focus goes to the channel list when it is empty, otherwise to the direction list.
    if (!code) {
        dialogs_.Tell(QStringLiteral("Выберите канал."));
        (row.Channel->currentIndex() < 0 ? row.Channel : row.Direction)->setFocus();
        return;
    }
    row.Write->setEnabled(false);
    SetBusy(true);
    const bool ok = WritePulseOutput(fz_, output, *code);
    dialogs_.Tell(ok ? QStringLiteral("Записано!") : QStringLiteral("Ошибка записи"));
    SetBusy(false);
    row.Write->setEnabled(true);
}

}  // namespace trelon::wizard
