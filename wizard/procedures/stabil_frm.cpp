/*
 * Builds the flow-rate verification page on top of TVerificationFrame, which supplies the channel
 * and mode labels, the progress bar and the Start, стоп and Настройка buttons under the object
 * names passed in. The page adds a zero-offset label, a results grid over the verification's
 * working record, a current box and a sample chart, and ConnectRun feeds them from the
 * verification's signals. The settings live in the verification. ApplySettings is the only path
 * that changes them, and it also gives the grid the three points, whether they come from the
 * constructor, the setup dialog or the ini file. ShowBusy passes the done flag between page and
 * run.
 */
#include "stabil_frm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "flow_results_model.h"
#include "flow_verification.h"
#include "ini_file.h"
#include "main_form.h"
#include "page_messages.h"
#include "point_progress.h"
#include "sample_chart.h"
#include "settings_ranges.h"
#include "setup_stabil_form.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

// The ini section that SaveSettings writes and LoadSettings reads.
const std::string kSection = "StabilFrm";

}  // namespace

TStabilFrm::TStabilFrm(TVerificationContext& context, TFlowVerification& verification,
                       TOperatorDialogs& dialogs, QWidget* parent)
    : TVerificationFrame(
          context, verification,
          {"lblStabilChannel", "lblStabilMode", "pbPoint", "btnStart", "btnStop", "btnSetup",
           QStringLiteral("Поверка по расходу"), QStringLiteral("Время точки")},
          parent),
      verification_(verification) {
    SetFrameName(QStringLiteral("StabilFrm"));
    SetCaption(QStringLiteral("Поверка по расходу"));
    // The model and the setup dialog are made before BuildControls, which hands the model to the
    // grid.
    model_ = new TFlowResultsModel(verification_.Working(), this);
    setup_ = new TSetupStabilForm(dialogs, this);
    BuildControls();
    ConnectRun();
    // Default settings apply until LoadSettings runs. ShowBusy(false) then sets the buttons and
    // takes the run's done flag.
    ApplySettings(TFlowSettings{});
    ShowBusy(false);
}

void TStabilFrm::BuildControls() {
    QGridLayout* labels = LabelGrid();
    lblZeroOffset_ = Named(new QLabel(QStringLiteral("0"), this), "lblStabilZeroOffset",
                           QStringLiteral("Расчитанное смещение нуля"));
    SetBold(lblZeroOffset_);
    // Rows 0 and 1 hold the base class's channel and mode, so the offset goes in row 2.
    labels->addWidget(new QLabel(QStringLiteral("Расчитанное смещение нуля:"), this), 2, 0);
    labels->addWidget(lblZeroOffset_, 2, 1);

    grid_ = Named(new QTableView(this), "grdResults", QStringLiteral("Результаты"));
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Leaves room for eleven rows of the default height plus 4 pixels.
    grid_->setMinimumHeight(grid_->verticalHeader()->defaultSectionSize() * 11 + 4);

    gbCurrent_ = Named(new QGroupBox(QStringLiteral("Ток, мА"), this), "gbStabilCurrent");
    edtCurrent_ = Named(new QLineEdit(gbCurrent_), "edtStabilCurrent", QStringLiteral("Ток, мА"));
    edtCurrent_->setReadOnly(true);
    (new QHBoxLayout(gbCurrent_))->addWidget(edtCurrent_);
    // Hidden until a run starts with a current output in use.
    gbCurrent_->setVisible(false);

    chart_ = Named(new TSampleChart(this), "chtSamples", QStringLiteral("График"));
    chart_->setMinimumHeight(220);

    auto* left = new QVBoxLayout;
    left->addLayout(labels);
    left->addWidget(grid_);
    left->addWidget(gbCurrent_);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addWidget(chart_, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    // progress_ and the buttons layout come from the base class.
    layout->addWidget(progress_);
    layout->addLayout(Buttons());
}

void TStabilFrm::ConnectRun() {
    TFlowVerification* v = &verification_;
    connect(v, &TProcedure::PageRequested, this, [] { PostPageMessage(pmShowPoverV); });
    connect(v, &TFlowVerification::RunStarted, this, [this](bool currentUsed) {
        // A new run clears the grid's shown points and rows, and the current box and chart follow
        // whether a current is used.
        model_->SetShownPoints(0);
        model_->SetShownRows(1);
        gbCurrent_->setVisible(currentUsed);
        chart_->SetCurrentShown(currentUsed);
    });
    connect(v, &TFlowVerification::PointChanged, this, [this, v](int point) {
        // The shown count follows the run's CurrentPoint before the changed point's row is
        // refreshed.
        model_->SetShownPoints(v->CurrentPoint());
        model_->PointChanged(point);
    });
    connect(v, &TFlowVerification::RunCompleted, this, [this, v] {
        // At the end the grid shows all rows when a current was used, and only the flow rows
        // otherwise.
        model_->SetShownRows(v->Working().CurrentUsed ? TFlowResultsModel::kAllRows
                                                      : TFlowResultsModel::kFlowRows);
    });
    connect(v, &TFlowVerification::ZeroOffsetShown, this,
            [this](double offset) { lblZeroOffset_->setText(DecimalText(offset)); });
    connect(v, &TFlowVerification::PointStarted, chart_,
            [this](int, qint64 startMs, int settlingS, int totalS, double simulated) {
                chart_->StartPoint(startMs, settlingS, totalS, simulated);
            });
    connect(v, &TFlowVerification::FlowShown, chart_, &TSampleChart::AddFlow);
    connect(v, &TFlowVerification::SimulatedFlowShown, chart_, &TSampleChart::SetSimulatedFlow);
    connect(v, &TFlowVerification::CurrentShown, this,
            [this](qint64 timeMs, double current, std::optional<double> expected) {
                // Each current reading goes both to the edit and to the chart, together with the
                // expected value when the run has one.
                edtCurrent_->setText(DecimalText(current));
                chart_->AddCurrent(timeMs, current, expected);
            });
}

const TFlowSettings& TStabilFrm::Settings() const {
    return verification_.Settings();
}

void TStabilFrm::ApplySettings(const TFlowSettings& settings) {
    // The run and the grid get the same points here, so the grid's columns match the points the
    // run uses.
    verification_.SetSettings(settings);
    model_->SetPoints({settings.Point1, settings.Point2, settings.Point3});
}

// The page's done flag and the run's are one: the run starts from the page's (which the
// report page clears) and the page takes the run's when it ends.
void TStabilFrm::ShowBusy(bool busy) {
    if (busy)
        verification_.SetDone(IsDone());
    else
        SetDone(verification_.IsDone());
    // The base then sets Start, стоп and Настройка from the busy state.
    TVerificationFrame::ShowBusy(busy);
}

void TStabilFrm::ExecSetup() {
    setup_->SetSettings(Settings());
    // Only an accepted dialog changes the settings; Отмена leaves the run's settings as they were.
    // ShowSetup calls this only while no run is busy.
    if (setup_->exec() == QDialog::Accepted) ApplySettings(setup_->Settings());
}

void TStabilFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    // The channel label is filled from the flowmeter's stored values at once, without waiting for
    // its next signal.
    ShowChannel(context_.Flowmeter().Values().CurrentChannel);
    // A page already done is not run again on entering. Next is enabled only when the page is
    // done, and the run's navigation signals may change that afterwards.
    if (!IsDone()) RunAuto();
    if (TMainForm* form = MainForm()) form->SetNextEnabled(IsDone());
}

bool TStabilFrm::IsReady() {
    // Ready needs only the flowmeter's connection.
    return context_.Flowmeter().IsConnected();
}

bool TStabilFrm::RunAuto() {
    // The main form's options are copied into the run before each start; the result is whatever
    // Run returns.
    TakeProgramOptions();
    return verification_.Run();
}

void TStabilFrm::SaveSettings(TIniFile& ini) {
    // The times are whole seconds but go out through WriteFloat, as reals.
    const TFlowSettings& s = Settings();
    ini.WriteFloat(kSection, "Point1", s.Point1);
    ini.WriteFloat(kSection, "Point2", s.Point2);
    ini.WriteFloat(kSection, "Point3", s.Point3);
    ini.WriteFloat(kSection, "CountStepSZ", double(s.CountStepSZ));
    ini.WriteFloat(kSection, "CountStepAvgRashod", double(s.CountStepAvgRashod));
}

void TStabilFrm::LoadSettings(const TIniFile& ini) {
    // d holds the defaults that each missing key falls back to. The five values read pass through
    // SoundFlowSettings before they are applied.
    const TFlowSettings d;
    // The times are written as reals; whole seconds are taken.
    ApplySettings(SoundFlowSettings(
        ini.ReadFloat(kSection, "Point1", d.Point1), ini.ReadFloat(kSection, "Point2", d.Point2),
        ini.ReadFloat(kSection, "Point3", d.Point3),
        ini.ReadFloat(kSection, "CountStepSZ", d.CountStepSZ),
        ini.ReadFloat(kSection, "CountStepAvgRashod", d.CountStepAvgRashod)));
}

}  // namespace trelon::wizard
