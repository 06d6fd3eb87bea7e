/*
 * Shows a zero-calibration run and lets the operator start and stop it; the run lives outside the
 * page and is only observed. The constructor builds the widgets first and then connects them to
 * the run's signals (record, measured and simulated flows, offset, progress, busy, running,
 * navigation, hint). It also connects the flowmeter's channel, mode and flow failure, and the
 * simulator's readings. UpdateEnabled combines the last link state and the run's busy flag to
 * enable Start. Entering the page starts the run by itself when the run wants the channel last
 * shown.
 */
#include "shift_z_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "main_form.h"
#include "operator_log.h"
#include "point_progress.h"
#include "procedure_labels.h"
#include "value_text.h"
#include "zero_calibration.h"
#include "zero_grid_model.h"

namespace trelon::wizard {

namespace {

// A read-only line edit for values the run pushes; the operator never types in it.
QLineEdit* Display(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = Named(new QLineEdit(parent), name, caption);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TShiftZFrm::TShiftZFrm(TVerificationContext& context, TZeroCalibrationRun& run, QWidget* parent)
    : TBaseFrame(parent),
      context_(context),
      fz_(context.Flowmeter()),
      run_(run),
      grid_(new TZeroGridModel(run.Record(), this)) {
    SetFrameName(QStringLiteral("CalibZero"));
    SetCaption(QStringLiteral("Калибровка нуля"));
    // The widgets must exist before the connections below, which use progress_ and btnStop_ as
    // receivers and write to the labels and edits.
    BuildControls();
    connect(&run, &TZeroCalibrationRun::RecordChanged, grid_, &TZeroGridModel::Refresh);
    connect(&run, &TZeroCalibrationRun::MeasuredFlow, this,
            [this](double flow) { edtMeasured_->setText(DecimalText(flow)); });
    connect(&run, &TZeroCalibrationRun::SimulatedFlow, this,
            [this](double flow) { edtSimulated_->setText(DecimalText(flow)); });
    connect(&run, &TZeroCalibrationRun::OffsetShown, this,
            [this](double offset) { lblOffset_->setText(DecimalText(offset)); });
    connect(&run, &TProcedure::ProgressChanged, progress_, &TPointProgress::Show);
    connect(&run, &TProcedure::BusyChanged, this, &TShiftZFrm::UpdateEnabled);
    connect(&run, &TProcedure::RunningChanged, btnStop_, &QWidget::setEnabled);
    connect(&run, &TProcedure::NavigationChanged, this, &TShiftZFrm::ShowNavigation);
    connect(&run, &TProcedure::HintChanged, this, [](const QString& hint) {
        if (TMainForm* form = MainForm()) form->SetHint(hint);
    });
    connect(&fz_, &TFlowmeter::ShowChannel, this, &TShiftZFrm::ShowChannel);
    connect(&fz_, &TFlowmeter::ShowMode, this, &TShiftZFrm::ShowMode);
    connect(&fz_, &TFlowmeter::FlowFailed, this,
            [this] { edtMeasured_->setText(QStringLiteral("ошибка")); });
    // The simulated flow comes either from the run or straight from the simulator, and whichever
    // arrives last is shown. A stopped simulation shows 0.
    connect(&context.Simulator(), &TFlowSimulator::SimulatedFlowReading, this,
            [this](double flow) { edtSimulated_->setText(DecimalText(flow)); });
    connect(&context.Simulator(), &TFlowSimulator::SimulationStopped, this,
            [this] { edtSimulated_->setText(DecimalText(0)); });
    // shownChannel_ starts at -1, so the label shows ChannelLabelText's text for -1 until the
    // flowmeter reports a channel. The mode label changes only if ModeLabelText has a text for
    // fmUnknown.
    ShowChannel(shownChannel_);
    ShowMode(fz::fmUnknown);
    UpdateEnabled();
}

void TShiftZFrm::BuildControls() {
    lblChannel_ = Named(new QLabel(this), "lblChannel", QStringLiteral("Текущий канал"));
    lblMode_ = Named(new QLabel(this), "lblMode", QStringLiteral("Текущий режим"));
    lblOffset_ = Named(new QLabel(QStringLiteral("0"), this), "lblOffset",
                       QStringLiteral("Расчитанное смещение нуля"));
    for (QLabel* label : {lblChannel_, lblMode_, lblOffset_}) SetBold(label);
    edtSimulated_ = Display(this, "edtSimulated", QStringLiteral("Имитируемый расход"));
    edtMeasured_ = Display(this, "edtMeasured", QStringLiteral("Измеренный расход"));
    auto* labels = new QFormLayout;
    labels->addRow(QStringLiteral("Текущий канал:"), lblChannel_);
    labels->addRow(QStringLiteral("Текущий режим:"), lblMode_);
    labels->addRow(QStringLiteral("Расчитанное смещение нуля:"), lblOffset_);
    labels->addRow(QStringLiteral("Имитируемый расход:"), edtSimulated_);
    labels->addRow(QStringLiteral("Измеренный расход:"), edtMeasured_);

    view_ = Named(new QTableView(this), "grid", QStringLiteral("Точка"));
    view_->setModel(grid_);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The grid grows in width only; its height follows the rows the model gives.
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    progress_ = Named(new TPointProgress(this), "pbPoint", QStringLiteral("Точка"));
    btnStart_ = Named(new QPushButton(QStringLiteral("Расчет смещения нуля"), this), "btnStart");
    btnStop_ = Named(new QPushButton(QStringLiteral("стоп"), this), "btnStop");
    // Stop stays off until the run reports that it is running.
    btnStop_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(view_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Start goes through RunAuto, the same path Enter takes, so the run decides whether it may
    // begin.
    connect(btnStart_, &QPushButton::clicked, this, [this] { RunAuto(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { run_.Stop(); });
}

void TShiftZFrm::ShowChannel(int channel) {
    // The stored channel is what Enter asks the run about.
    shownChannel_ = channel;
    lblChannel_->setText(ChannelLabelText(channel));
}

void TShiftZFrm::ShowMode(int mode) {
    // A mode with no text leaves the last label in place.
    if (const std::optional<QString> text = ModeLabelText(mode)) lblMode_->setText(*text);
}

// The run is started by the setup page's command as well: the wizard's navigation follows
// it whichever page is shown.
void TShiftZFrm::ShowNavigation(bool prev, bool next) {
    if (TMainForm* form = MainForm()) {
        form->SetPrevEnabled(prev);
        form->SetNextEnabled(next);
    }
}

void TShiftZFrm::UpdateEnabled() {
    // With the link up and the run idle, Start is enabled; a busy run or a lost link disables it.
    btnStart_->setEnabled(linkConnected_ && !run_.IsBusy());
}

void TShiftZFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    // Entering starts the run only when run_.Wanted agrees for the channel on show; otherwise the
    // operator uses Start.
    if (run_.Wanted(shownChannel_)) RunAuto();
}

bool TShiftZFrm::IsReady() {
    // Ready needs the main form, the FzFrm and ImrFrm pages both ready, and no calibration busy.
    // Without the main form the page is never ready.
    TMainForm* form = MainForm();
    return form && form->Page(TPageId::FzFrm)->IsReady() &&
           form->Page(TPageId::ImrFrm)->IsReady() && !run_.IsBusy();
}

bool TShiftZFrm::IsDone() const {
    return run_.IsDone();
}

void TShiftZFrm::LinkChanged(QObject*, bool connected) {
    // The link flag starts true, so until a link change arrives, Start depends only on the run.
    linkConnected_ = connected;
    UpdateEnabled();
}

bool TShiftZFrm::RunAuto() {
    return run_.RunAuto();
}

void TShiftZFrm::StopWork() {
    // Stopping the page's work stops the shared run, whichever page started it.
    run_.Stop();
}

}  // namespace trelon::wizard
