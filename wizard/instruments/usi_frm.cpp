/*
 * Builds the pulse counter's page on the shared meter frame. The base gets the counter, its device
 * kind and this page's texts, and this class adds one grid row per input. The operator's clicks
 * reach the counter as reset and toggle calls. Counts come back through the base's ShowReading
 * call, and passive flags through the counter's InputStatesRead signal, into edits_ and panels_.
 * BuildRows fills both arrays in input order before the constructor connects the state signal, so
 * ShowInputStates never meets an empty slot.
 */
#include "usi_frm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <iterator>
#include <utility>

#include "context.h"
#include "controls.h"
#include "device_kind.h"
#include "device_selector.h"
#include "input_panel.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

// Built anew for each frame and passed by value to the base constructor. Every name is fixed, so
// every TUsiFrm gets the same object names.
TMeterPageTexts UsiTexts() {
    return {
        .FrameName = "UsiFrm",
        .Caption = QStringLiteral("Фрейм УСИ"),
        .SelectorName = "cbxUsi",
        .SelectorCaption = QStringLiteral("УСИ:"),
        .IndexKey = "CUsi",
        .GroupName = "GbUsi",
        .GroupTitle = QStringLiteral("Счетчик импульсов"),
        .RadioPrefix = "rbv",
        .IndicatorName = "lbls1",
        .Instruction =
            QStringLiteral("Подключите кабель от импсльного выхода к порту модуля УСИ,\r\n"
                           "укажите, с каким портом УСИ идет работа."),
        .NotReadyLog = QStringLiteral("Фрейм \"УСИ\" к работе не готов"),
        .NotReadyMessage = QStringLiteral(
            "Фрейм к работе не готов.\rВыберите модуль УСИ,\r с которым идет работа "),
    };
}

}  // namespace

TUsiFrm::TUsiFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent)
    : TMeterFrm(context.PulseCounter(), dkUsi, UsiTexts(), dialogs, parent),
      usi_(context.PulseCounter()) {
    BuildRows();
    // Input states arrive apart from the counts: this redraws only the panels, and ShowReading
    // handles the counts.
    connect(&usi_, &TPulseCounter::InputStatesRead, this, &TUsiFrm::ShowInputStates);
}

// The headers, then a row an input: its number, its count, its reset, its state and its
// radio button; under them the reset of all and the activity indicator. The resets carry
// their input (5: all) to the counter.
void TUsiFrm::BuildRows() {
    QGridLayout& rows = Rows();
    // Row 0 gets headers over column 0 (input number), column 1 (count) and column 3 (input
    // panels). Column 2 (resets) and column 4 (channel buttons) have none.
    const std::pair<const char*, QString> headers[] = {
        {"lblHdrChannel", QStringLiteral("Канал")},
        {"lblHdrCount", QStringLiteral("Кол-во импульсов")},
        {"lblHdrInputs", QStringLiteral("ВХОДЫ")}};
    // Matches headers entry by entry, so both arrays must keep the same length and order.
    const int headerColumns[] = {0, 1, 3};
    for (size_t i = 0; i < std::size(headers); ++i)
        rows.addWidget(Named(new QLabel(headers[i].second, this), headers[i].first), 0,
                       headerColumns[i]);
    // A single reset's accessible text names its input: input 3 gives "Сброс, вход 3". The
    // all-inputs reset keeps its caption. The input is captured by value, so each button keeps its
    // own number after the loop ends.
    auto addReset = [this](const char* name, const QString& caption, int input) {
        auto* button =
            Named(new QPushButton(caption, this), name,
                  input == usi::kResetAll ? caption : QStringLiteral("Сброс, вход %1").arg(input));
        connect(button, &QPushButton::clicked, this, [this, input] { usi_.ResetInput(input); });
        return button;
    };
    // Inputs count from 1 and fill grid rows 1 to kMeterChannels below the headers. The arrays
    // count from 0, so input in goes to slot in - 1.
    for (int in = 1; in <= kMeterChannels; ++in) {
        const std::string n = std::to_string(in);
        const QString input = QStringLiteral("Вход %1").arg(in);
        auto* label = Named(new QLabel(QString::number(in), this), ("lblInput" + n).c_str());
        auto* edit = Named(new QLineEdit(QStringLiteral("0"), this), ("EdtImp" + n).c_str(),
                           QStringLiteral("Кол-во импульсов, вход %1").arg(in));
        // Counts are only written from the counter's readings, never typed in.
        edit->setReadOnly(true);
        SetBold(edit);
        label->setBuddy(edit);
        edits_[size_t(in - 1)] = edit;
        auto* panel = Named(new TInputPanel(this), ("PnlUsi" + n).c_str(), input);
        panels_[size_t(in - 1)] = panel;
        // A click on the panel asks the counter to switch that input. The panel redraws only when
        // the counter later reports the states.
        connect(panel, &TInputPanel::Clicked, this, [this, in] { usi_.ToggleInput(in); });
        rows.addWidget(label, in, 0);
        rows.addWidget(edit, in, 1);
        rows.addWidget(addReset(("BtnReset" + n).c_str(), QStringLiteral("Сброс"), in), in, 2);
        rows.addWidget(panel, in, 3);
        rows.addWidget(ChannelButton(in), in, 4);
    }
    // This is the row after the last input. The all-inputs reset spans columns 1 and 2, under the
    // counts and the single resets.
    const int row = kMeterChannels + 1;
    rows.addWidget(addReset("BtnResetAll", QStringLiteral("Сброс для всех"), usi::kResetAll), row,
                   1, 1, 2);
    rows.addWidget(Indicator(), row, 4);
}

void TUsiFrm::StartClicked() {
    ShowButtons(StartPulseReading(usi_));
}

// When StopPulseReading gives no button set, the buttons shown now stay as they are.
void TUsiFrm::StopClicked() {
    if (const std::optional<TReadingButtons> buttons = StopPulseReading(usi_))
        ShowButtons(*buttons);
}

void TUsiFrm::OwnLinkChanged(bool connected) {
    // The buttons follow the link state at once, whether or not a reading was running.
    ShowButtons(PulseButtonsOfLink(connected));
    Selector().ReportReady(connected);
}

void TUsiFrm::ShowReading() {
    // Counts()[i] belongs to input i + 1, the same order BuildRows used for edits_.
    for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(DecimalText(usi_.Counts()[i]));
}

void TUsiFrm::ShowInputStates() {
    // Passive()[i] belongs to input i + 1, matching panels_.
    for (size_t i = 0; i < panels_.size(); ++i) panels_[i]->ShowState(usi_.Passive()[i]);
}

}  // namespace trelon::wizard
