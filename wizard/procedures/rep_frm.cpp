/*
 * Builds the report page: four buttons in a column and a result label. TReportSteps does the work.
 * The page wires the first three buttons to its slots and reflects its signals: busy disables
 * those three, a made report fills the label, page requests are posted as page messages, and a
 * cleared done state resets both verification pages. Entering the page passes the dialog delay on
 * to the steps.
 */
#include "rep_frm.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"
#include "main_form.h"
#include "page_messages.h"
#include "report_template.h"

namespace trelon::wizard {

TRepFrm::TRepFrm(TVerificationContext& context, TProcedures& procedures, TOperatorDialogs& dialogs,
                 TReportMaking making, QWidget* parent)
    : TBaseFrame(parent), making_(std::move(making)) {
    SetFrameName(QStringLiteral("RefFrm"));
    SetCaption(QStringLiteral("Фрейм отчета"));
    TMakeReport make;
    // Without a making function, make stays empty. With one, the options are read anew each time a
    // report is made.
    if (making_) make = [this] { return making_(ProgramOptions()); };
    steps_ = new TReportSteps(context, procedures, dialogs, std::move(make), this);

    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, QString> captions[] = {
        {"btnReport", QStringLiteral("Сформировать отчет")},
        {"btnNextChannel", QStringLiteral("Сменить канал и повторить")},
        {"btnNextDevice", QStringLiteral("Сменить прибор и начать сначала")},
        {"btnExit", QStringLiteral("Выход")},
    };
    // After the loop, exit points at the last button created, btnExit.
    QPushButton* exit = nullptr;
    for (const auto& [name, caption] : captions) {
        exit = Named(new QPushButton(caption, this), name);
        exit->setMinimumWidth(300);
        layout->addWidget(exit, 0, Qt::AlignLeft);
        buttons_ << exit;
    }
    buttons_.removeLast();  // closing the window waits for a step itself
    lblResult_ = Named(new QLabel(this), "lblResult", QStringLiteral("Отчет"));
    lblResult_->setWordWrap(true);
    lblResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblResult_);
    layout->addStretch(1);

    connect(buttons_[0], &QPushButton::clicked, steps_, &TReportSteps::MakeReport);
    connect(buttons_[1], &QPushButton::clicked, steps_, &TReportSteps::NextChannel);
    connect(buttons_[2], &QPushButton::clicked, steps_, &TReportSteps::NextFlowmeter);
    connect(exit, &QPushButton::clicked, this, [] {
        if (TMainForm* form = MainForm()) form->close();
    });
    connect(steps_, &TReportSteps::HintChanged, this, [](const QString& hint) {
        if (TMainForm* form = MainForm()) form->SetHint(hint);
    });
    connect(steps_, &TReportSteps::BusyChanged, this, &TRepFrm::ShowBusy);
    connect(steps_, &TReportSteps::ReportMade, this, &TRepFrm::ShowResult);
    connect(steps_, &TReportSteps::DoneCleared, this, &TRepFrm::ClearVerificationsDone);
    connect(steps_, &TReportSteps::PageRequested, this, [](TReportNextPage page) {
        // FlowRate leads to the stability page, and any other value leads to the system page.
        PostPageMessage(page == TReportNextPage::FlowRate ? pmShowStabil : pmShowSysFrm);
    });
}

TReportOptions TRepFrm::ProgramOptions() {
    TReportOptions options;
    // Without a main form, default-constructed options are returned.
    if (TMainForm* form = MainForm()) {
        options.ReportFolder = form->Params().RepPath;
        options.TemplateFolders = TemplateFolders(form->SettingsPath());
        options.TimeScale = form->TimeScale();
    }
    return options;
}

void TRepFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    TMainForm* form = MainForm();
    // A fixed delay is used when there is no main form to supply one.
    steps_->Enter(form ? form->Params().DialogDelay : 10);
    // Next is disabled only when this page is the one on display.
    if (form && form->CurrentPage() == this) form->SetNextEnabled(false);
}

void TRepFrm::ShowResult(const TReportResult& result) {
    // A saved report shows its path in the default colour, while a failure shows its message in
    // red.
    lblResult_->setText(DisplayLines(result.Saved ? result.Path : result.Message));
    SetTextColor(lblResult_, result.Saved ? QColor() : QColor(Qt::red));
}

void TRepFrm::ShowBusy(bool busy) {
    for (QPushButton* button : buttons_) button->setEnabled(!busy);
}

// The verification pages run again on entry: their done flags are the ones they start from.
void TRepFrm::ClearVerificationsDone() {
    // Without a main form, no done flag changes.
    if (TMainForm* form = MainForm())
        for (TPageId id : {TPageId::StabilFrm, TPageId::PoverVFrm}) form->Page(id)->SetDone(false);
}

}  // namespace trelon::wizard
