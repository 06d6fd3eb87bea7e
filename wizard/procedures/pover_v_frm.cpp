/*
 * Builds the verification-by-volume page: the results grid beside the live chart, then the volume,
 * current and pulse displays, the counter table, the warning, the progress bar and the buttons.
 * The run drives the page. Its Changed signal repaints every display from run_.Display(),
 * CurrentUsedChanged shows the current group and the chart's current trace, and ColumnStarted
 * restarts the chart while samples are added as they arrive. The settings pass through the setup
 * dialog and the INI section.
 */
#include "pover_v_frm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "context.h"
#include "controls.h"
#include "ini_file.h"
#include "main_form.h"
#include "page_messages.h"
#include "point_progress.h"
#include "result_cells.h"
#include "sample_chart.h"
#include "settings_ranges.h"
#include "setup_pover_v_form.h"
#include "value_text.h"
#include "volume_results_model.h"

namespace trelon::wizard {

namespace {

// The INI section that SaveSettings and LoadSettings share.
const std::string kSection = "PoverVFrm";

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = Named(new QLineEdit(parent), name, caption);
    edit->setReadOnly(true);
    return edit;
}

// A group with one read-only display.
QGroupBox* DisplayGroup(QWidget* parent, const char* name, const QString& caption,
                        QLineEdit* edit) {
    auto* group = Named(new QGroupBox(caption, parent), name);
    (new QHBoxLayout(group))->addWidget(edit);
    return group;
}

// A value that was never computed shows as a blank field rather than a number.
QString OptionalText(const std::optional<double>& value) {
    return value ? DecimalText(*value) : QString();
}

}  // namespace

TPoverVFrm::TPoverVFrm(TVerificationContext& context, TVolumeVerification& run,
                       TOperatorDialogs& dialogs, QWidget* parent)
    : TVerificationFrame(context, run,
                         {"lblKanal", "lblRegim", "ProgressBar", "BtnStart", "BtnStop", "BtnSetup",
                          QStringLiteral("Поверка по объему"), QStringLiteral("Ход накопления")},
                         parent),
      run_(run) {
    SetFrameName(QStringLiteral("PoverVFrm"));
    SetCaption(QStringLiteral("Поверка по объему"));
    // The model must exist before BuildControls, which hands it to the grid.
    results_ = new TVolumeResultsModel(run_, this);
    BuildControls();
    setupForm_ = new TSetupPoverVForm(dialogs, this);

    // These connections come after BuildControls because they need gbCurrent_ and chart_ to exist.
    connect(&run_, &TVolumeVerification::Changed, this, &TPoverVFrm::Repaint);
    connect(&run_, &TVolumeVerification::CurrentUsedChanged, gbCurrent_, &QWidget::setVisible);
    // Whatever next page the run asks for, this page posts the report page.
    connect(&run_, &TProcedure::PageRequested, this, [](TNextPage) { PostPageMessage(pmShowRep); });
    ConnectChart();
    // Shows the flowmeter's current channel and mode before the run sends any signal.
    const TFlowmeterValues& values = context_.Flowmeter().Values();
    ShowChannel(values.CurrentChannel);
    ShowMode(values.Mode);
    ShowBusy(false);
    Repaint();
}

void TPoverVFrm::BuildControls() {
    lblWarning_ = Named(new QLabel(this), "lblWarning", QStringLiteral("Предупреждение"));
    SetTextColor(lblWarning_, Qt::red);
    sgResults_ = Named(new QTableView(this), "sgResults", QStringLiteral("Результаты"));
    sgResults_->setModel(results_);
    sgResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgResults_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // All fourteen rows without scrolling.
    sgResults_->setMinimumHeight(
        sgResults_->verticalHeader()->defaultSectionSize() * TVolumeResultsModel::kRows +
        sgResults_->horizontalHeader()->sizeHint().height() + 2 * sgResults_->frameWidth());

    edtSimulatedVolume_ = ReadOnlyEdit(this, "EdtVImit", QStringLiteral("Объем имитируемый, м3"));
    edtMeasuredVolume_ = ReadOnlyEdit(this, "EdtVIzm", QStringLiteral("Объем измеренный, м3"));
    edtCurrent_ = ReadOnlyEdit(this, "EdtI", QStringLiteral("Ток, мА"));
    edtPulse_ = ReadOnlyEdit(this, "EdtImp", QStringLiteral("Импульсы"));
    gbCurrent_ = DisplayGroup(this, "gbTok", edtCurrent_->accessibleName(), edtCurrent_);
    // Hidden until the run reports that a current output is in use.
    gbCurrent_->setVisible(false);
    gbPulse_ = DisplayGroup(this, "gbPulse", edtPulse_->accessibleName(), edtPulse_);
    gbPulse_->setVisible(false);

    auto* displays = new QHBoxLayout;
    displays->addWidget(
        DisplayGroup(this, "gbVImit", edtSimulatedVolume_->accessibleName(), edtSimulatedVolume_));
    displays->addWidget(
        DisplayGroup(this, "gbVIzm", edtMeasuredVolume_->accessibleName(), edtMeasuredVolume_));
    displays->addWidget(gbCurrent_);
    displays->addWidget(gbPulse_);
    chart_ = Named(new TSampleChart(this), "chtVolumeSamples", QStringLiteral("График"));
    chart_->setMinimumHeight(220);
    auto* top = new QHBoxLayout;
    top->addWidget(sgResults_, 1);
    top->addWidget(chart_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelGrid());
    layout->addLayout(top, 1);
    layout->addLayout(displays);
    layout->addWidget(BuildPulseCounts());
    layout->addWidget(lblWarning_);
    layout->addWidget(progress_);
    layout->addLayout(Buttons());
}

QGroupBox* TPoverVFrm::BuildPulseCounts() {
    gbUsi_ = Named(new QGroupBox(QStringLiteral("Импульсы из УСИ:"), this), "gbUsi");
    sgUsi_ = Named(new QTableWidget(1, 4, gbUsi_), "sgUsi", QStringLiteral("Импульсы из УСИ"));
    sgUsi_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgUsi_->verticalHeader()->hide();
    sgUsi_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Header plus one row plus a small margin, so the single row fits without scrolling.
    sgUsi_->setFixedHeight(sgUsi_->horizontalHeader()->sizeHint().height() +
                           sgUsi_->verticalHeader()->defaultSectionSize() + 4);
    // The four items are created once here, so Repaint can set their text without checking for
    // null.
    for (int in = 0; in < 4; ++in) sgUsi_->setItem(0, in, new QTableWidgetItem);
    (new QHBoxLayout(gbUsi_))->addWidget(sgUsi_);
    return gbUsi_;
}

void TPoverVFrm::ConnectChart() {
    // Converts seconds to rounded milliseconds: 1.2345 s becomes 1235 ms.
    const auto ms = [](double seconds) { return qint64(std::llround(seconds * 1000)); };
    connect(&run_, &TVolumeVerification::CurrentUsedChanged, chart_,
            &TSampleChart::SetCurrentShown);
    connect(&run_, &TVolumeVerification::ColumnStarted, this, &TPoverVFrm::StartChart);
    connect(&run_, &TVolumeVerification::FlowRead, chart_,
            [this, ms](double seconds, double flow) { chart_->AddFlow(ms(seconds), flow); });
    connect(&run_, &TVolumeVerification::CurrentSampled, chart_,
            [this, ms](double seconds, double current, double expected) {
                // The run signals a NaN expected current when there is none, and the chart
                // receives it as an empty optional.
                chart_->AddCurrent(ms(seconds), current,
                                   std::isnan(expected) ? std::nullopt : std::optional(expected));
            });
}

// The simulation's time on the axis, its settling time shaded and the simulated flow's band
// drawn.
void TPoverVFrm::StartChart(int column) {
    // A negative column clears the chart instead of indexing Columns.
    if (column < 0) {
        chart_->StartPoint(0, 0, 1, 0);
        return;
    }
    const TVolumeColumn& shown = run_.Current().Columns[size_t(column)];
    // The settling span is CountStepSZ, and a missing simulated flow is drawn as 0.
    chart_->StartPoint(0, run_.Settings().CountStepSZ, shown.DurationS,
                       shown.Simulated.value_or(0));
}

void TPoverVFrm::Repaint() {
    const TVolumeDisplay& shown = run_.Display();
    // The grid refreshes from the same run state as the fields below.
    results_->Refresh();
    edtSimulatedVolume_->setText(OptionalText(shown.SimulatedVolume));
    edtMeasuredVolume_->setText(OptionalText(shown.Volume));
    edtCurrent_->setText(OptionalText(shown.Current));
    edtPulse_->setText(DecimalText(shown.Pulses));
    lblWarning_->setText(DisplayLines(shown.Warning));
    // Fills one cell in row 0 per counter input.
    for (int in = 0; in < 4; ++in)
        sgUsi_->item(0, in)->setText(QString::number(shown.Counts[size_t(in)]));
}

void TPoverVFrm::ExecSetup() {
    setupForm_->SetSettings(run_.Settings());
    // Cancelling the dialog keeps the run's settings as they were.
    if (setupForm_->exec() != QDialog::Accepted) return;
    // When the dialog gives no settings, the run's settings stay as they were.
    if (const std::optional<TVolumeSettings> settings = setupForm_->Settings())
        run_.Settings() = *settings;
}

void TPoverVFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    TMainForm* form = MainForm();
    // The counter table is hidden at a metrologist's workplace, and also when there is no main
    // form.
    gbUsi_->setVisible(form && !form->Params().PlaceMetrolog);
    ShowBusy(run_.IsBusy());
    // The run starts again if it is not done, or if the channel has changed since the last run.
    if (!IsDone() || run_.LastChannel() != context_.Flowmeter().Values().CurrentChannel) RunAuto();
    if (form) form->SetNextEnabled(true);
}

bool TPoverVFrm::IsReady() {
    return context_.Flowmeter().IsConnected() && context_.Simulator().IsConnected() &&
           !run_.IsBusy();
}

bool TPoverVFrm::RunAuto() {
    // A run already under way is left alone and counts as not completed.
    if (run_.IsBusy()) return false;
    TakeProgramOptions();
    const bool completed = run_.Start();
    // The done flag follows the run's own state, while the caller receives Start's result.
    SetDone(run_.IsDone());
    return completed;
}

void TPoverVFrm::SaveSettings(TIniFile& ini) {
    const TVolumeSettings& s = run_.Settings();
    ini.WriteFloat(kSection, "Rashod", s.Rashod);
    ini.WriteFloat(kSection, "Objem", s.Objem);
    ini.WriteFloat(kSection, "CountStepSZ", s.CountStepSZ);
}

void TPoverVFrm::LoadSettings(const TIniFile& ini) {
    // Defaults come from default-constructed settings and fill in any missing key.
    const TVolumeSettings d;
    run_.Settings() = SoundVolumeSettings(ini.ReadFloat(kSection, "Rashod", d.Rashod),
                                          ini.ReadFloat(kSection, "Objem", d.Objem),
                                          ini.ReadFloat(kSection, "CountStepSZ", d.CountStepSZ));
}

}  // namespace trelon::wizard
