// The zero calibration page over the rig: its button runs the calibration of the current
// channel, the grid's model shows the two points (the deviations coloured by the check of
// the offset), and the labels the channel, the mode and the offset read back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "result_cells.h"
#include "rig_pages.h"
#include "shift_z_frm.h"
#include "value_text.h"
#include "verification_math.h"
#include "zero_calibration.h"
#include "zero_grid_model.h"

namespace trelon::wizard::test {
namespace {

// SetUp binds the simulator to the port at kSimulatorAddress and sets the clock's exchange time to
// 50 ms before any run.
class ShiftZFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        AddFlowmeter();
        EnterFlowmeterPage();
        context_.Simulator().Bind(&port_, kSimulatorAddress);
        clock_.SetExchangeMs(50);
    }
    // Looks the page up in the form by its id each time.
    TShiftZFrm& Page() { return *Form().PageAs<TShiftZFrm>(TPageId::ShiftZFrm); }
};

// The grid has three rows (simulated, mean, deviation, in the order the loop below checks) and one
// column per calibration point; before a run its cells show kMissingValue.
TEST_F(ShiftZFrmOnRig, TheButtonCalibratesAndTheGridShowsTheRun) {
    TZeroGridModel& grid = Page().Grid();
    ASSERT_EQ(grid.rowCount(), 3);
    ASSERT_EQ(grid.columnCount(), 2);
    // Column 1 is the second point, so its header reads 30; row 1 is the measured mean.
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal).toString(), QStringLiteral("30"));
    EXPECT_EQ(grid.headerData(1, Qt::Vertical).toString(), QStringLiteral("Измереный (ср.)"));
    EXPECT_EQ(grid.index(0, 0).data().toString(), kMissingValue.toString());

    QPushButton* start = Child<QPushButton>(Page(), "btnStart");
    ASSERT_TRUE(start->isEnabled());
    // The click returns only after the whole calibration has run, so the record can be read at
    // once.
    start->click();
    const TZeroCalibration& record = Page().Run().Record();
    ASSERT_TRUE(record.Passed);
    EXPECT_TRUE(Page().IsDone());
    for (int point = 0; point < 2; ++point) {
        const std::optional<double>* rows[] = {&record.Simulated[size_t(point)],
                                               &record.Mean[size_t(point)],
                                               &record.Deviation[size_t(point)]};
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(grid.index(row, point).data().toString(), ResultText(*rows[row]));
        // Only the deviation row gets a colour; the mean row has no foreground role at all.
        EXPECT_EQ(grid.index(2, point).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::darkGreen));
        EXPECT_FALSE(grid.index(1, point).data(Qt::ForegroundRole).isValid());
    }
    EXPECT_EQ(Child<QLabel>(Page(), "lblOffset")->text(), DecimalText(*record.OffsetRead));
    EXPECT_EQ(Child<QLabel>(Page(), "lblChannel")->text(), QStringLiteral("Первый"));
    EXPECT_EQ(Child<QLabel>(Page(), "lblMode")->text(), QStringLiteral("Поверка"));
    EXPECT_EQ(Child<QLineEdit>(Page(), "edtSimulated")->text(), QStringLiteral("0"));  // stopped
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(Child<QWidget>(Page(), "btnStop")->isEnabled());
    // A fixed size so the screenshot does not depend on the layout's default size.
    Page().resize(520, 420);
    EXPECT_TRUE(SaveScreenshot(Page(), QStringLiteral("shift_z_frm.png")));
}

// A deviation whose point, corrected by the offset, leaves the 0.8 % is red.
TEST(ZeroGridModel, ColoursTheDeviationsByTheCheckOfTheOffset) {
    // The model is built over the record before its fields are filled and reads them on each
    // data() call, so later changes to the record show without resetting the model.
    TZeroCalibration record;
    TZeroGridModel grid(record);
    record.Simulated = {13.0, 30.0};
    record.Mean = {13.3, 30.1};
    record.Deviation = {0.3, 0.1};
    // Without an offset the deviation row has no colour.
    EXPECT_FALSE(grid.index(2, 0).data(Qt::ForegroundRole).isValid()) << "no offset yet";
    record.Offset = PairZeroOffset(0.3, 0.1);  // -0.2: point 1 off by 0.1 / 13 = 0.77 %
    EXPECT_EQ(grid.index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    // The deviation field stays 0.3, yet the colour turns red: it comes from the mean corrected by
    // the offset, 13.32 - 0.2 = 13.12 against 13.
    record.Mean[0] = 13.32;  // 0.12 / 13 = 0.92 %
    EXPECT_EQ(grid.index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // The mean row shows two decimals, "13.32".
    EXPECT_EQ(grid.index(1, 0).data().toString(), QStringLiteral("13.32"));
}

}  // namespace
}  // namespace trelon::wizard::test
