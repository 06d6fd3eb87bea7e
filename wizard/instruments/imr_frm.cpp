/*
 * Builds the simulator page and mirrors the simulator's signals into it, each of status,
 * autocirculation count, delay and simulated flow in its own display. The device selector binds
 * the chosen simulator. Its Changed signal drives the count button and tells the selector the page
 * is ready, while readiness for the procedures needs a connected simulator.
 */
#include "imr_frm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "device_kind.h"
#include "device_selector.h"
#include "log_frame.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

// A display-only field; its values come from the simulator's signals.
QLineEdit* ReadOnlyEdit(const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TImrFrm::TImrFrm(TVerificationContext& context, QWidget* parent)
    : TBaseFrame(parent), imr_(context.Simulator()) {
    BuildControls();
    // Made after BuildControls, which creates the combo box it fills, and before ConnectDevice,
    // which connects to it.
    selector_ = new TDeviceSelector(*this, *cbxImr_, dkImr, imr_);
    ConnectDevice();
    // Counting stays disabled until a choice or a link change reports a connection.
    btnCount_->setEnabled(false);
}

void TImrFrm::BuildControls() {
    auto* grid = new QGridLayout(this);
    auto addRow = [&](int row, const char* labelName, const QString& caption, QWidget* control,
                      const char* controlName) {
        auto* label = Named(new QLabel(caption, this), labelName);
        label->setBuddy(control);
        NameControl(control, controlName, caption);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
    };
    cbxImr_ = new QComboBox(this);
    addRow(0, "lblImr", QStringLiteral("ИМР:"), cbxImr_, "cbxIMR");
    edtAc_ = ReadOnlyEdit({}, this);
    addRow(1, "lblAc", QStringLiteral("Число автоциркуляций:"), edtAc_, "edtAc");
    btnCount_ = Named(new QPushButton(QStringLiteral("Подсчитать"), this), "BtnCount");
    grid->addWidget(btnCount_, 1, 2);

    auto* simulator = Named(new QGroupBox(QStringLiteral("Имитатор"), this), "gbImit");
    auto* simulatorLayout = new QVBoxLayout(simulator);
    edtRashQImit_ = ReadOnlyEdit(QStringLiteral("0"), simulator);
    QFont large = edtRashQImit_->font();
    // The simulated flow is shown bold, at twice the font's point size.
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    edtRashQImit_->setFont(large);
    auto* flowLabel =
        Named(new QLabel(QStringLiteral("Имитируемый расход, м3/ч"), simulator), "lblRashQImit");
    flowLabel->setBuddy(edtRashQImit_);
    NameControl(edtRashQImit_, "EdtRashQImit", flowLabel->text());
    simulatorLayout->addWidget(flowLabel);
    simulatorLayout->addWidget(edtRashQImit_);
    grid->addWidget(simulator, 2, 0, 1, 3);

    lblDelay_ = Named(new QLabel(QStringLiteral("dT="), this), "lblDelay");
    grid->addWidget(lblDelay_, 3, 0, 1, 3);
    auto* statCaption = Named(new QLabel(QStringLiteral("Состояние ИМР:"), this), "lblStatCaption");
    lblStat_ = Named(new QLabel(this), "lblStat", QStringLiteral("Состояние ИМР"));
    // Room for three lines of status keeps the layout from jumping as the status text grows or
    // shrinks.
    lblStat_->setMinimumHeight(3 * lblStat_->fontMetrics().lineSpacing());
    lblStat_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(statCaption, 4, 0, Qt::AlignTop);
    grid->addWidget(lblStat_, 4, 1, 1, 2);
    // Row 5 and column 1 take the spare space, so the rows stay at the top and the fields widen.
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);

    connect(btnCount_, &QPushButton::clicked, this, [this] { imr_.CountAutoCirculations(); });
}

void TImrFrm::ConnectDevice() {
    connect(&imr_, &TFlowSimulator::StatusText, this,
            [this](const QString& text) { lblStat_->setText(DisplayLines(text)); });
    connect(&imr_, &TFlowSimulator::CirculationsText, edtAc_, &QLineEdit::setText);
    connect(&imr_, &TFlowSimulator::DelayText, lblDelay_, &QLabel::setText);
    connect(&imr_, &TFlowSimulator::SimulatedFlowReading, this,
            [this](double flow) { edtRashQImit_->setText(DecimalText(flow)); });
    // A stopped simulation shows zero flow with three decimals.
    connect(&imr_, &TFlowSimulator::SimulationStopped, this,
            [this] { edtRashQImit_->setText(QStringLiteral("0.000")); });
    connect(selector_, &TDeviceSelector::Changed, this, &TImrFrm::Chosen);
}

// The selector's change: "Подсчитать" while linked; a device chosen makes the page ready.
void TImrFrm::Chosen() {
    btnCount_->setEnabled(imr_.IsConnected());
    // Ready is reported as soon as a device is bound, even before it connects; IsReady still
    // demands a connection.
    if (imr_.Link()) selector_->ReportReady(true);
}

void TImrFrm::Enter(QWidget*) {
    selector_->Refill();
}

bool TImrFrm::IsReady() {
    if (imr_.IsConnected()) return true;
    AddLog(QStringLiteral("Фрейм \"ИМР\" к работе не готов"));
    // The page is shown so the operator can choose or connect the simulator.
    ShowPage();
    return false;
}

void TImrFrm::LinkChanged(QObject* link, bool connected) {
    // A null link never matches, so while nothing is bound, link changes are ignored.
    if (link && link == imr_.Link()) btnCount_->setEnabled(connected);
}

void TImrFrm::DeviceRemoved(QObject*) {
    selector_->DeviceRemoved();
    // Removal also withdraws the page's readiness from the selector.
    selector_->ReportReady(false);
}

void TImrFrm::LoadSettings(const TIniFile&) {
    // The ini is not read here; loading only refills the list.
    selector_->Refill();
}

}  // namespace trelon::wizard
