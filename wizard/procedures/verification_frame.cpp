/*
 * Base class of the verification pages. It holds a procedure run by reference and builds the
 * channel and mode labels, the point progress and the Start, стоп and Настройка buttons, using the
 * object names and captions the derived page passes in TControls. LabelGrid and Buttons hand these
 * widgets back in new layouts for the derived page to place. The flowmeter's channel and mode
 * update the labels. Both its connection changes and the run's busy changes go through the virtual
 * ShowBusy, so a derived override sees every change.
 */
#include "verification_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "context.h"
#include "controls.h"
#include "main_form.h"
#include "point_progress.h"
#include "procedure.h"
#include "procedure_labels.h"

namespace trelon::wizard {

TVerificationFrame::TVerificationFrame(TVerificationContext& context, TProcedure& run,
                                       const TControls& controls, QWidget* parent)
    : TBaseFrame(parent), context_(context), run_(run) {
    lblChannel_ = Named(new QLabel(QStringLiteral("???"), this), controls.Channel,
                        QStringLiteral("Текущий канал"));
    lblMode_ = Named(new QLabel(QStringLiteral("???"), this), controls.Mode,
                     QStringLiteral("Текущий режим"));
    SetBold(lblChannel_);
    SetBold(lblMode_);
    progress_ = Named(new TPointProgress(this), controls.Progress, controls.ProgressCaption);
    btnStart_ = Named(new QPushButton(controls.StartCaption, this), controls.Start);
    btnStop_ = Named(new QPushButton(QStringLiteral("стоп"), this), controls.Stop);
    btnSetup_ = Named(new QPushButton(QStringLiteral("Настройка"), this), controls.Setup);
    // Start calls the virtual RunAuto, so the derived page chooses how a run begins.
    connect(btnStart_, &QPushButton::clicked, this, [this] { RunAuto(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { run_.Stop(); });
    connect(btnSetup_, &QPushButton::clicked, this, &TVerificationFrame::ShowSetup);

    TFlowmeter& fz = context_.Flowmeter();
    connect(&fz, &TFlowmeter::ShowChannel, this, &TVerificationFrame::ShowChannel);
    connect(&fz, &TFlowmeter::ShowMode, this, &TVerificationFrame::ShowMode);
    // A link change re-evaluates Start against the run's current busy state.
    connect(&fz, &TDevice::ConnectedChanged, this, [this] { ShowBusy(run_.IsBusy()); });
    connect(&run, &TProcedure::BusyChanged, this, [this](bool busy) { ShowBusy(busy); });
    connect(&run, &TProcedure::ProgressChanged, progress_, &TPointProgress::Show);
    connect(&run, &TProcedure::NavigationChanged, this, &TVerificationFrame::ShowNavigation);
    connect(&run, &TProcedure::HintChanged, this, [](const QString& hint) {
        if (TMainForm* form = MainForm()) form->SetHint(hint);
    });
}

QGridLayout* TVerificationFrame::LabelGrid() {
    // Channel goes on row 0 and mode on row 1, with column 2 stretched. The layout has no parent,
    // so the caller must add it, and a derived page can add rows from 2 on.
    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(QStringLiteral("Текущий канал:"), this), 0, 0);
    labels->addWidget(lblChannel_, 0, 1);
    labels->addWidget(new QLabel(QStringLiteral("Текущий режим:"), this), 1, 0);
    labels->addWidget(lblMode_, 1, 1);
    labels->setColumnStretch(2, 1);
    return labels;
}

QLayout* TVerificationFrame::Buttons() {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);
    // The stretch pushes Настройка to the right edge.
    buttons->addWidget(btnSetup_);
    return buttons;
}

void TVerificationFrame::ShowChannel(int channel) {
    shownChannel_ = channel;
    // The stored channel is kept for derived pages; the label text comes from ChannelLabelText.
    lblChannel_->setText(ChannelLabelText(channel));
}

void TVerificationFrame::ShowMode(int mode) {
    // A mode with no text leaves the last label in place.
    if (const std::optional<QString> text = ModeLabelText(mode)) lblMode_->setText(*text);
}

void TVerificationFrame::ShowSetup() {
    // Settings open only when no run is busy, matching the disabled button.
    if (!run_.IsBusy()) ExecSetup();
}

void TVerificationFrame::StopWork() {
    run_.Stop();
}

void TVerificationFrame::TakeProgramOptions() {
    if (TMainForm* form = MainForm()) {
        const TProgramParams& p = form->Params();
        // Four options come from the main form's parameters and its settings path. Without the
        // main form the run keeps its previous options.
        run_.Options() = {p.PlaceMetrolog, p.DialogDelay, p.RepPath, form->SettingsPath()};
    }
}

// Start needs the flowmeter's link; stop belongs to a run and the settings to no run.
void TVerificationFrame::ShowBusy(bool busy) {
    btnStart_->setEnabled(!busy && context_.Flowmeter().IsConnected());
    // Idle and connected enables Start and Настройка; while busy only стоп is enabled.
    btnStop_->setEnabled(busy);
    btnSetup_->setEnabled(!busy);
}

// The run may be a step of another page's command: the wizard's buttons follow it only
// while this page is shown.
void TVerificationFrame::ShowNavigation(bool prev, bool next) {
    TMainForm* form = MainForm();
    if (!form || form->CurrentPage() != this) return;
    form->SetPrevEnabled(prev);
    form->SetNextEnabled(next);
}

}  // namespace trelon::wizard
