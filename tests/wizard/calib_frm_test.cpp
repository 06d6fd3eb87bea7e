// The current-output calibration page over the rig: entering it reads the slots and
// calibrates slot 1, showing the four measured currents with their writes' results, then
// "R" shows the values read back; a click on a type group writes the slot's type.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "calib_frm.h"
#include "current_calibration.h"
#include "link_codes.h"
#include "rig_pages.h"
#include "value_text.h"

namespace trelon::wizard::test {
namespace {

// Each test starts on a rig with a flowmeter whose page has been entered and the current meter
// bound to the port. Every exchange is charged 50 ms on the rig clock.
class CalibFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        AddFlowmeter();
        EnterFlowmeterPage();
        context_.CurrentMeter().Bind(&port_, kCurrentMeterAddress);
        clock_.SetExchangeMs(50);
    }
    // The calibration page as the form holds it; it exists before it is shown.
    TCalibFrm& Page() { return *Form().PageAs<TCalibFrm>(TPageId::CalibFrm); }
    // Reads a control's "text" property. A missing control records a failure and yields an empty
    // string, so the remaining checks still run.
    QString Text(const std::string& name) {
        const QObject* control = Page().findChild<QObject*>(QString::fromStdString(name));
        if (!control) ADD_FAILURE() << "no control " << name;
        return control ? control->property("text").toString() : QString();
    }
};

// Showing the page completes the whole calibration before returning: it is done at once, with one
// question asked along the way.
TEST_F(CalibFrmOnRig, EnteringCalibratesTheCurrentSlotAndShowsItsPoints) {
    Form().ShowPage(&Page());
    ASSERT_TRUE(Page().IsDone());
    EXPECT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
    EXPECT_EQ(Form().Hint(), QStringLiteral("Калибровка закончена"));
    EXPECT_TRUE(Child<QRadioButton>(Page(), "rbSlot1Type2")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(Page(), "rbSlot2Type1")->isChecked());
    EXPECT_TRUE(Child<QWidget>(Page(), "btnCalibrate1")->isVisible());
    EXPECT_FALSE(Child<QWidget>(Page(), "btnCalibrate2")->isVisible());
    EXPECT_FALSE(Child<QWidget>(Page(), "btnStop")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(Page(), "pbPoint")->isVisible());
    // The first record belongs to slot 1 and must have been written to the device.
    const std::optional<TCurrentCalibration>& record = Records.Calibrations[0];
    ASSERT_TRUE(record && record->Written);
    // For each of the four points, the edit shows the measured current and the status label shows
    // the write's OK result.
    for (int point = 0; point < 4; ++point) {
        EXPECT_EQ(Text("edtPoint" + std::to_string(point)),
                  DecimalText(*record->Measured[size_t(point)]));
        EXPECT_EQ(Text("lblPoint" + std::to_string(point) + "Status"), ResultText(mbcOK));
    }
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("calib_frm.png")));

    // After read-back, the status labels show the registers instead, each point's register four
    // addresses after the previous one.
    Child<QPushButton>(Page(), "btnReadBack")->click();
    for (int point = 0; point < 4; ++point)
        EXPECT_EQ(Text("lblPoint" + std::to_string(point) + "Status"),
                  DecimalText(HoldingValue(0xC02C + 4 * point)));

    Child<QRadioButton>(Page(), "rbSlot2Type0")->click();  // slot 2 emptied: no calibration
    // The type is written at once, and the question count is unchanged.
    EXPECT_EQ(HoldingValue(8), 0);
    EXPECT_EQ(Dialogs.Questions.size(), 1);
}

}  // namespace
}  // namespace trelon::wizard::test
