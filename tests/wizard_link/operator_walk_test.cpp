// An operator's way through the instrument pages of the program, on the rig simulator through
// the real server, as the run command starts them (the rig and the wizard ten times faster):
// the search finds the four devices; the three instrument tabs count the autocirculations and
// read live currents and counts; Next leads to the flowmeter page with its serials, clock and
// model; the flowmeter setup page brings the flowmeter into verification on channel 1 and
// offers the current source, as the flowmeter has a current slot.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "main_form.h"
#include "mb_link.h"
#include "port_frm.h"
#include "rigsim_fixture.h"
#include "scripted_operator.h"
#include "sys_frm.h"
#include "tolerant_settings.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

constexpr double kScale = 10;

class OperatorOnRig : public RigSimulatorServer {
  protected:
    OperatorOnRig() : RigSimulatorServer(kScale) {}
};

// The operator clicks the tab.
void ShowTab(TMainForm& form, const char* tab) {
    auto* tabs = Control<QTabWidget>(form, "PgC");
    tabs->setCurrentWidget(Control<QWidget>(form, tab));
}

TEST_F(OperatorOnRig, FindsTheDevicesSeesThemLiveAndBringsTheFlowmeterIntoVerification) {
    TYesOperator person;  // answers Yes and OK
    TLinkWindow w({}, kScale);
    TMainForm& form = w.Form();
    TPortFrm* port = w.Sys().AddFirstPort(LinePath());
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitUntil([port] { return port->IsOpen(); }));
    ASSERT_TRUE(port->Server()->SetRetries(trelon::test::kTolerantRetries));
    ASSERT_TRUE(w.Search(port));
    ASSERT_EQ(w.Sys().Devices().Count(), 4);

    // The flow simulator counts its autocirculations (the rig has 780; the page shows one
    // less) and tells its state.
    ShowTab(form, "tsImr");
    Control<QPushButton>(form, "BtnCount")->click();
    EXPECT_EQ(Control<QLineEdit>(form, "edtAc")->text(), QStringLiteral("779"));
    EXPECT_TRUE(
        Control<QLabel>(form, "lblStat")
            ->text()
            .contains(QStringLiteral("ПОДСЧИТАТЬ ЧИСЛО АВТОЦИРКУЛЯЦИЙ\" ВЫПОЛНЕНА УСПЕШНО")));

    // The meters read periodically: the current meter's field leaves the "0" it starts with
    // (the flowmeter drives 4 mA at no flow), the pulse counter's indicator moves.
    ShowTab(form, "tsIpt");
    QWidget& ipt = *form.Page(TPageId::IptFrm);
    Control<QPushButton>(ipt, "BtnStart")->click();
    QLineEdit* current = Control<QLineEdit>(ipt, "EdtI1");
    EXPECT_TRUE(WaitUntil([current] { return current->text() != QStringLiteral("0"); }));
    ShowTab(form, "tsUsi");
    QWidget& usi = *form.Page(TPageId::UsiFrm);
    QLabel* indicator = Control<QLabel>(usi, "lbls1");
    const QString before = indicator->text();
    Control<QPushButton>(usi, "BtnStart")->click();
    EXPECT_TRUE(WaitUntil([indicator, before] { return indicator->text() != before; }));
    EXPECT_EQ(Control<QLineEdit>(usi, "EdtImp1")->text(), QStringLiteral("0"));

    // The project setup wants a verifier and a workplace; then on to the flowmeter page:
    // identity read, Next allowed.
    Next(form);  // project setup
    EXPECT_FALSE(form.NextEnabled());
    const std::pair<const char*, const char*> names[] = {{"cbFIO", "btnAddFIO"},
                                                         {"cbPlace", "btnAddPlace"}};
    for (const auto& [list, add] : names) {
        Control<QComboBox>(form, list)->setEditText(QStringLiteral("Иванов"));
        Control<QPushButton>(form, add)->click();
    }
    Next(form);  // flowmeter
    EXPECT_EQ(Control<QLineEdit>(form, "EdtNumbV")->text(), QStringLiteral("105123"));
    EXPECT_EQ(Control<QLineEdit>(form, "EdtNumbP")->text(), QStringLiteral("230457"));
    EXPECT_EQ(Control<QLineEdit>(form, "EdtXX")->text(), QStringLiteral("544"));
    QLineEdit* clock = Control<QLineEdit>(form, "EdtDate");
    EXPECT_TRUE(WaitUntil([clock] { return !clock->text().isEmpty(); }));
    EXPECT_TRUE(form.NextEnabled());
    EXPECT_TRUE(w.SaveScreenshot(QStringLiteral("operator_flowmeter_page.png")));

    // The setup page asks to go to verification mode, waits for it and sets channel 1.
    Next(form);  // current outputs
    Next(form);  // flowmeter setup
    EXPECT_TRUE(person.Asked.contains(QStringLiteral("Переводим прибор в режим \"поверка\"")));
    EXPECT_EQ(Control<QLabel>(form, "lblMode")->text(), QStringLiteral("Поверка"));
    EXPECT_TRUE(Control<QRadioButton>(form, "rbChannel1")->isChecked());
    EXPECT_TRUE(form.NextEnabled());
    // The rig's flowmeter has a current slot: the current source can be chosen.
    EXPECT_TRUE(Control<QWidget>(form, "gbCurrent")->isVisible());
    EXPECT_TRUE(w.LogHas(QStringLiteral("Прибор в \"поверке\"")));
    EXPECT_TRUE(person.Told.isEmpty()) << person.Told.join(u'|').toStdString();
    EXPECT_TRUE(w.SaveScreenshot(QStringLiteral("operator_setup_page.png")));
}

}  // namespace
}  // namespace trelon::wizard::test
