// The current meter page over the rig's current meter: a periodic reading shows the four
// currents and moves the activity indicator, a single reading updates the same edits, and
// the stop frees the periodic reading.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "device_kind.h"
#include "ipt_frm.h"
#include "meters_current.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "value_text.h"

namespace trelon::wizard::test {
namespace {

class IptFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        AddRigDevice(dkIpt);
        ShowTab(Ipt());
    }
    template <class T>
    T* Control(const char* name) {
        return Child<T>(Ipt(), name);
    }
    // The four edits show the meter's currents.
    void ExpectCurrentsShown() {
        for (int ch = 1; ch <= kMeterChannels; ++ch)
            EXPECT_EQ(Control<QLineEdit>(("EdtI" + std::to_string(ch)).c_str())->text(),
                      DecimalText(meter_.Currents()[size_t(ch - 1)]))
                << ch;
    }

    TCurrentMeter& meter_ = Ipt().Meter();
};

TEST_F(IptFrmOnRig, AReadingShowsTheFourCurrents) {
    Control<QRadioButton>("rbi2")->click();
    EXPECT_EQ(meter_.SelectedChannel(), 3);
    QPushButton* start = Control<QPushButton>("BtnStart");
    QPushButton* stop = Control<QPushButton>("BtnStop");
    start->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    QLabel* indicator = Control<QLabel>("LblS1");
    ASSERT_TRUE(ProcessUntil([&] { return indicator->text() == QStringLiteral("/"); }, 60000));
    EXPECT_GT(meter_.Currents()[0], 3.9);  // the rig's current slot drives at least 4 mA
    ExpectCurrentsShown();
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("ipt_frm.png")));

    const std::vector<int> periodic = QidsNamed(QStringLiteral("Измеренные токи ИПТ (период.)"));
    stop->click();
    EXPECT_EQ(modbus_->Freed().back(), periodic.back());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    ASSERT_TRUE(meter_.ReadCurrents());
    EXPECT_EQ(indicator->text(), QStringLiteral("--"));
    ExpectCurrentsShown();
}

}  // namespace
}  // namespace trelon::wizard::test
