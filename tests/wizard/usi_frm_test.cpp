// The pulse counter page over the rig's pulse counter: a reading shows the counts of a
// simulated flow and the input states, a panel click switches its input, and the resets
// write their input (5: all).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "device_kind.h"
#include "imr_frm.h"
#include "imr_simulator.h"
#include "input_panel.h"
#include "meters_pulse.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "usi_frm.h"
#include "value_text.h"

namespace trelon::wizard::test {
namespace {

class UsiFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        AddRigDevice(dkUsi);
        ShowTab(Usi());
    }
    template <class T>
    T* Control(const char* name) {
        return Child<T>(Usi(), name);
    }
    // The panel shows the state: the caption, its colour and its bevel.
    static void ExpectState(const TInputPanel& panel, bool passive) {
        EXPECT_EQ(panel.text(), passive ? QStringLiteral("Пассивный") : QStringLiteral("Активный"));
        EXPECT_EQ(panel.palette().color(QPalette::WindowText),
                  passive ? QColor(Qt::black) : QColor(Qt::red));
        EXPECT_EQ(panel.frameShadow(), passive ? QFrame::Raised : QFrame::Sunken);
    }

    TPulseCounter& counter_ = Usi().Counter();
};

TEST_F(UsiFrmOnRig, AReadingShowsTheCountsAndTheInputStates) {
    AddRigDevice(dkImr);
    ShowTab(Imr());
    ASSERT_TRUE(Imr().Simulator().SimulateFlow(13));
    clock_.Sleep(60 * 1000);
    QPushButton* start = Control<QPushButton>("BtnStart");
    QPushButton* stop = Control<QPushButton>("BtnStop");
    start->click();  // waits for the first counts
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_GT(counter_.Counts()[0], 0u);  // input 1 counts the main pulse output
    for (int in = 1; in <= kMeterChannels; ++in)
        EXPECT_EQ(Control<QLineEdit>(("EdtImp" + std::to_string(in)).c_str())->text(),
                  DecimalText(counter_.Counts()[size_t(in - 1)]))
            << in;
    EXPECT_EQ(Control<QLabel>("lbls1")->text(), QStringLiteral("/"));
    ExpectState(*Control<TInputPanel>("PnlUsi1"), false);  // the rig's inputs start active
    ShowTab(Usi());
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("usi_frm.png")));

    const std::vector<int> periodic = QidsNamed(QStringLiteral("Измеренные импульсы УСИ"));
    stop->click();
    EXPECT_EQ(modbus_->Freed().back(), periodic.front());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(UsiFrmOnRig, APanelClickSwitchesItsInput) {
    Control<QPushButton>("BtnStart")->click();
    TInputPanel* panel = Control<TInputPanel>("PnlUsi3");
    ExpectState(*panel, false);
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_TRUE(rig_.PulseCounter().Passive(2));
    ASSERT_TRUE(ProcessUntil([&] { return panel->text() == QStringLiteral("Пассивный"); }, 60000));
    ExpectState(*panel, true);

    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_FALSE(rig_.PulseCounter().Passive(2));
    ASSERT_TRUE(ProcessUntil([&] { return panel->text() == QStringLiteral("Активный"); }, 60000));
    ExpectState(*panel, false);
    ExpectState(*Control<TInputPanel>("PnlUsi2"), false);
}

TEST_F(UsiFrmOnRig, TheResetsWriteTheirInput) {
    const std::pair<const char*, int> cases[] = {{"BtnReset2", 2}, {"BtnResetAll", 5}};
    for (const auto& [button, written] : cases) {
        SCOPED_TRACE(button);
        Control<QPushButton>(button)->click();
        EXPECT_EQ(rig_.PulseCounter().Bank().Word(rig::TArea::Holding, 3), written);
    }
}

}  // namespace
}  // namespace trelon::wizard::test
