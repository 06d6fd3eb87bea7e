/*
 * Builds the current meter page on top of TMeterFrm: it supplies the page's names and texts, adds
 * one row of read-only current fields per channel to the shared group, and forwards the start,
 * stop and link events to the reading helpers, showing the buttons they return. Each ValuesRead
 * from the meter reaches ShowReading, which copies the currents into the fields.
 */
#include "ipt_frm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "context.h"
#include "controls.h"
#include "device_kind.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

// FrameName also names the settings section, and IndexKey names the key of the selected meter in
// it.
TMeterPageTexts IptTexts() {
    return {
        .FrameName = "IptFrm",
        .Caption = QStringLiteral("Фрейм ИПТ"),
        .SelectorName = "cbxIpt",
        .SelectorCaption = QStringLiteral("ИПТ:"),
        .IndexKey = "CIPT",
        .GroupName = "GBIpt",
        .GroupTitle = QStringLiteral("Токовый выход (ИПТ)"),
        .RadioPrefix = "rbi",
        .IndicatorName = "LblS1",
        .Instruction = QStringLiteral("Подключите кабель от токового выхода к порту модуля ИПТ,\r\n"
                                      "укажите, с каким портом ИПТ идет работа."),
        .NotReadyLog = QStringLiteral("Фрейм \"ИПТ\" к работе не готов\""),
        .NotReadyMessage = QStringLiteral(
            "Фрейм к работе не готов.\rВыберите модуль ИПТ,\r с которым идет работа "),
    };
}

}  // namespace

TIptFrm::TIptFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent)
    : TMeterFrm(context.CurrentMeter(), dkIpt, IptTexts(), dialogs, parent),
      ipt_(context.CurrentMeter()) {
    // A row a channel: its name, its current, the unit and its radio button.
    QGridLayout& rows = Rows();
    for (int ch = 1; ch <= kMeterChannels; ++ch) {
        const std::string n = std::to_string(ch);
        const QString name = QStringLiteral("Канал %1").arg(ch);
        auto* label = Named(new QLabel(name, this), ("lblChannel" + n).c_str());
        auto* edit = Named(new QLineEdit(QStringLiteral("0"), this), ("EdtI" + n).c_str(), name);
        edit->setReadOnly(true);
        SetBold(edit);
        label->setBuddy(edit);
        edits_[size_t(ch - 1)] = edit;
        rows.addWidget(label, ch, 0);
        rows.addWidget(edit, ch, 1);
        rows.addWidget(Named(new QLabel(QStringLiteral("мА"), this), ("lblMa" + n).c_str()), ch, 2);
        rows.addWidget(ChannelButton(ch), ch, 3);
    }
    // Row 0 stays free for the activity indicator, placed above the radio column; channel rows
    // start at 1.
    rows.addWidget(Indicator(), 0, 3);
}

void TIptFrm::StartClicked() {
    // When no buttons are returned, the buttons keep their state.
    if (const std::optional<TReadingButtons> buttons = StartCurrentReading(ipt_))
        ShowButtons(*buttons);
}

void TIptFrm::StopClicked() {
    ShowButtons(StopCurrentReading(ipt_));
}

void TIptFrm::OwnLinkChanged(bool connected) {
    ShowButtons(ButtonsOfLink(connected));
}

void TIptFrm::ShowReading() {
    // Field i shows current i, that is, channel i + 1.
    for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(DecimalText(ipt_.Currents()[i]));
}

}  // namespace trelon::wizard
