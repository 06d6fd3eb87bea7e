#include "stabil_frm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "flow_results_model.h"
#include "flow_verification.h"
#include "ini_file.h"
#include "main_form.h"
#include "page_messages.h"
#include "sample_chart.h"
#include "setup_run.h"
#include "setup_stabil_form.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

const std::string kSection = "StabilFrm";

}  // namespace

QString ChannelName(int channel) {
    static const char16_t* const kNames[] = {u"Первый", u"Второй", u"Третий", u"Четвертый"};
    return channel >= 0 && channel < 4 ? QString::fromUtf16(kNames[channel])
                                       : QStringLiteral("???");
}

TStabilFrm::TStabilFrm(TVerificationContext& context, TFlowVerification& verification,
                       TOperatorDialogs& dialogs, QWidget* parent)
    : TBaseFrame(parent), context_(context), verification_(verification) {
    SetFrameName(QStringLiteral("StabilFrm"));
    SetCaption(QStringLiteral("Поверка по расходу"));
    model_ = new TFlowResultsModel(verification_.Working(), this);
    setup_ = new TSetupStabilForm(dialogs, this);
    BuildControls();
    ConnectRun();
    ApplySettings(TFlowSettings{});
    ShowButtons(false);
}

void TStabilFrm::BuildControls() {
    auto labelled = [this](QGridLayout* grid, int row, const QString& caption, const char* name) {
        auto* value = Named(new QLabel(QStringLiteral("???"), this), name, caption);
        SetBold(value);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(value, row, 1);
        return value;
    };
    auto* labels = new QGridLayout;
    lblChannel_ = labelled(labels, 0, QStringLiteral("Текущий канал:"), "lblStabilChannel");
    lblMode_ = labelled(labels, 1, QStringLiteral("Текущий режим:"), "lblStabilMode");
    lblZeroOffset_ =
        labelled(labels, 2, QStringLiteral("Расчитанное смещение нуля:"), "lblStabilZeroOffset");
    lblZeroOffset_->setText(QStringLiteral("0"));
    labels->setColumnStretch(2, 1);

    grid_ = Named(new QTableView(this), "grdResults", QStringLiteral("Результаты"));
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->setMinimumHeight(grid_->verticalHeader()->defaultSectionSize() * 11 + 4);

    gbCurrent_ = Named(new QGroupBox(QStringLiteral("Ток, мА"), this), "gbStabilCurrent");
    edtCurrent_ = Named(new QLineEdit(gbCurrent_), "edtStabilCurrent", QStringLiteral("Ток, мА"));
    edtCurrent_->setReadOnly(true);
    (new QHBoxLayout(gbCurrent_))->addWidget(edtCurrent_);
    gbCurrent_->setVisible(false);

    progress_ = Named(new QProgressBar(this), "pbPoint", QStringLiteral("Время точки"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    chart_ = Named(new TSampleChart(this), "chtSamples", QStringLiteral("График"));
    chart_->setMinimumHeight(220);

    btnStart_ = Named(new QPushButton(QStringLiteral("Поверка по расходу"), this), "btnStart");
    btnStop_ = Named(new QPushButton(QStringLiteral("стоп"), this), "btnStop");
    btnSetup_ = Named(new QPushButton(QStringLiteral("Настройка"), this), "btnSetup");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnStop_);
    buttons->addStretch(1);
    buttons->addWidget(btnSetup_);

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
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    connect(btnStart_, &QPushButton::clicked, this, [this] { RunAuto(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { verification_.Stop(); });
    connect(btnSetup_, &QPushButton::clicked, this, &TStabilFrm::ShowSetup);
}

void TStabilFrm::ConnectRun() {
    TFlowVerification* v = &verification_;
    TFlowmeter& fz = context_.Flowmeter();
    connect(&fz, &TFlowmeter::ShowChannel, this, &TStabilFrm::ShowChannel);
    connect(&fz, &TFlowmeter::ShowMode, this, &TStabilFrm::ShowMode);
    connect(&fz, &TDevice::ConnectedChanged, this, [this] { ShowButtons(verification_.IsBusy()); });
    connect(v, &TProcedure::BusyChanged, this, &TStabilFrm::ShowBusy);
    connect(v, &TProcedure::NavigationChanged, this, &TStabilFrm::ShowNavigation);
    connect(v, &TProcedure::HintChanged, this, [this](const QString& hint) {
        if (TMainForm* form = MainForm()) form->SetHint(hint);
    });
    connect(v, &TProcedure::ProgressChanged, this, [this](int position, int maximum) {
        progress_->setRange(0, std::max(maximum, 1));
        progress_->setValue(position);
    });
    connect(v, &TProcedure::PageRequested, this, [] { PostPageMessage(pmShowPoverV); });
    connect(v, &TFlowVerification::RunStarted, this, [this](bool currentUsed) {
        model_->SetShownPoints(0);
        model_->SetShownRows(1);
        gbCurrent_->setVisible(currentUsed);
        chart_->SetCurrentShown(currentUsed);
    });
    connect(v, &TFlowVerification::PointChanged, this, [this, v](int point) {
        model_->SetShownPoints(v->CurrentPoint());
        model_->PointChanged(point);
    });
    connect(v, &TFlowVerification::RunCompleted, this, [this, v] {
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
                edtCurrent_->setText(DecimalText(current));
                chart_->AddCurrent(timeMs, current, expected);
            });
}

const TFlowSettings& TStabilFrm::Settings() const {
    return verification_.Settings();
}

void TStabilFrm::ApplySettings(const TFlowSettings& settings) {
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
    ShowButtons(busy);
}

// Start needs the flowmeter's link; Stop and the settings belong to a run and to no run.
void TStabilFrm::ShowButtons(bool busy) {
    btnStart_->setEnabled(!busy && context_.Flowmeter().IsConnected());
    btnStop_->setEnabled(busy);
    btnSetup_->setEnabled(!busy);
}

void TStabilFrm::ShowNavigation(bool prev, bool next) {
    TMainForm* form = MainForm();
    if (!form || form->CurrentPage() != this) return;
    form->SetPrevEnabled(prev);
    form->SetNextEnabled(next);
}

void TStabilFrm::ShowChannel(int channel) {
    lblChannel_->setText(ChannelName(channel));
}

void TStabilFrm::ShowMode(int mode) {
    if (mode >= 0 && mode <= 4) lblMode_->setText(SetupModeText(mode));
}

void TStabilFrm::ShowSetup() {
    if (verification_.IsBusy()) return;
    setup_->SetSettings(Settings());
    if (setup_->exec() == QDialog::Accepted) ApplySettings(setup_->Settings());
}

void TStabilFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    ShowChannel(context_.Flowmeter().Values().CurrentChannel);
    if (!IsDone()) RunAuto();
    if (TMainForm* form = MainForm()) form->SetNextEnabled(IsDone());
}

bool TStabilFrm::IsReady() {
    return context_.Flowmeter().IsConnected();
}

bool TStabilFrm::RunAuto() {
    if (TMainForm* form = MainForm()) {
        const TProgramParams& p = form->Params();
        verification_.Options() = {p.PlaceMetrolog, p.DialogDelay, p.RepPath, form->SettingsPath()};
    }
    return verification_.Run();
}

void TStabilFrm::StopWork() {
    verification_.Stop();
}

void TStabilFrm::SaveSettings(TIniFile& ini) {
    const TFlowSettings& s = Settings();
    ini.WriteFloat(kSection, "Point1", s.Point1);
    ini.WriteFloat(kSection, "Point2", s.Point2);
    ini.WriteFloat(kSection, "Point3", s.Point3);
    ini.WriteFloat(kSection, "CountStepSZ", double(s.CountStepSZ));
    ini.WriteFloat(kSection, "CountStepAvgRashod", double(s.CountStepAvgRashod));
}

void TStabilFrm::LoadSettings(const TIniFile& ini) {
    const TFlowSettings d;
    TFlowSettings s;
    s.Point1 = ini.ReadFloat(kSection, "Point1", d.Point1);
    s.Point2 = ini.ReadFloat(kSection, "Point2", d.Point2);
    s.Point3 = ini.ReadFloat(kSection, "Point3", d.Point3);
    // The times are written as reals; whole seconds are taken.
    s.CountStepSZ = int(std::lround(ini.ReadFloat(kSection, "CountStepSZ", d.CountStepSZ)));
    s.CountStepAvgRashod =
        int(std::lround(ini.ReadFloat(kSection, "CountStepAvgRashod", d.CountStepAvgRashod)));
    ApplySettings(s);
}

}  // namespace trelon::wizard
