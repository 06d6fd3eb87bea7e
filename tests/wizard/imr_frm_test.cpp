// The flow simulator page over the rig's simulator: the one simulator bound on entering,
// the autocirculation count shown less one with the simulator's state, a simulated flow
// and its stop, and the page not ready once the simulator is removed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "device_kind.h"
#include "imr_frm.h"
#include "imr_simulator.h"
#include "imr_state_text.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "sys_frm.h"
#include "value_text.h"

namespace trelon::wizard::test {
namespace {

// Each test gets a new fixture object from gtest, so every test starts from a new rig pages window
// with no devices; the helpers below reach into that window's simulator page.
class ImrFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    // Control finds a child of the simulator page by its component name and returns it as type T,
    // so tests can pick the widget type that fits.
    template <class T>
    T* Control(const char* name) {
        return Child<T>(Imr(), name);
    }
    // The simulator is added to the rig before its tab is shown, so that showing the tab finds and
    // binds it, as the first test checks.
    void EnterWithSimulator() {
        AddRigDevice(dkImr);
        ShowTab(Imr());
    }
};

TEST_F(ImrFrmOnRig, CountingShowsTheCirculationsLessOneAndTheState) {
    // This check runs before any simulator exists, giving a disabled baseline for the enabled
    // check made after entering.
    EXPECT_FALSE(Control<QPushButton>("BtnCount")->isEnabled());
    EnterWithSimulator();
    EXPECT_EQ(Control<QComboBox>("cbxIMR")->currentText(), QStringLiteral("ЗРТ-ИМР 3"));
    EXPECT_EQ(Imr().Simulator().Link(), &port_);
    ASSERT_TRUE(Control<QPushButton>("BtnCount")->isEnabled());
    EXPECT_TRUE(Imr().IsReady());

    Control<QPushButton>("BtnCount")->click();
    // The edit shows the circulation count less one, so the rig's count of 780 appears as 779.
    EXPECT_EQ(Control<QLineEdit>("edtAc")->text(), QStringLiteral("779"));  // the rig's 780
    EXPECT_EQ(Control<QLabel>("lblStat")->text(),
              QStringLiteral("0\nOk\nКОМАНДА \"ПОДСЧИТАТЬ ЧИСЛО АВТОЦИРКУЛЯЦИЙ\" ВЫПОЛНЕНА "
                             "УСПЕШНО\""));
    EXPECT_TRUE(log_.Lines.contains(ImrStateText(0, 0, 11)));
}

TEST_F(ImrFrmOnRig, ASimulatedFlowIsShownAndItsStopShowsZero) {
    EnterWithSimulator();
    TFlowSimulator& imr = Imr().Simulator();
    // The flow is started through the simulator object, not through a button, so the edit and the
    // delay label must follow the simulator's values on their own.
    ASSERT_TRUE(imr.SimulateFlow(13));
    EXPECT_EQ(Control<QLineEdit>("EdtRashQImit")->text(), DecimalText(imr.Values().SimulatedFlow));
    EXPECT_NE(imr.Values().SimulatedFlow, 0);
    EXPECT_EQ(Control<QLabel>("lblDelay")->text(), QStringLiteral("dT=620"));
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("imr_frm.png")));

    // Stopping the simulation must bring the shown flow back to zero, written with three decimals.
    ASSERT_TRUE(imr.StopSimulation());
    EXPECT_EQ(Control<QLineEdit>("EdtRashQImit")->text(), QStringLiteral("0.000"));
}

TEST_F(ImrFrmOnRig, ARemovedSimulatorLeavesThePageNotReady) {
    EnterWithSimulator();
    Sys().ClearDevices();
    EXPECT_EQ(Control<QComboBox>("cbxIMR")->count(), 0);
    EXPECT_EQ(Imr().Simulator().Link(), nullptr);
    EXPECT_FALSE(Control<QPushButton>("BtnCount")->isEnabled());
    EXPECT_FALSE(Imr().IsPrepared());

    // With the simulator gone, asking for the main tab does not leave the simulator page; its tab
    // stays in view and a not-ready line is logged.
    Form().ActivateMainTab();
    EXPECT_FALSE(Imr().IsReady());
    EXPECT_EQ(LogTexts(Form()).last(), QStringLiteral("Фрейм \"ИМР\" к работе не готов"));
    EXPECT_TRUE(Imr().isVisible());  // its tab shown
}

}  // namespace
}  // namespace trelon::wizard::test
