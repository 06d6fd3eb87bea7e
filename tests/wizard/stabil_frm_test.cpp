// The flow-rate verification page: its results model's texts and colours without a view,
// the settings dialog refusing points out of order, and the page over the rig running a
// whole verification on entering (buttons that send requests disabled meanwhile), with a
// screenshot after it and its chart's legend readable.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "device_kind.h"
#include "flow_results_model.h"
#include "flow_verification.h"
#include "imr_frm.h"
#include "ini_file.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "sample_chart.h"
#include "setup_stabil_form.h"
#include "stabil_frm.h"

namespace trelon::wizard::test {
namespace {

// Builds a point at 13 with one flow sample, every flow error equal to flowError, every current
// reading 4.7, and every current error equal to currentError (nullopt for none measured).
TFlowPoint PointWith(double flowError, std::optional<double> currentError) {
    TFlowPoint p;
    p.Simulated = 13;
    p.Flow.Add(13);
    p.MeanError = p.MaximumError = p.MinimumError = flowError;
    p.ExpectedCurrent = p.MeasuredCurrent = p.MinimumCurrent = p.MaximumCurrent = 4.7;
    p.CurrentError = p.MinimumCurrentError = p.MaximumCurrentError = currentError;
    return p;
}

// Traced: flow errors 0.3 green and 0.8 red; current errors 0.2 green, 0.7 red, and a missing one
// red and shown as a dash.
TEST(FlowResultsModel, ErrorsAreGreenBelowTheirToleranceAndRedAboveOrWhenMissing) {
    TFlowRun run;
    run.CurrentUsed = true;
    run.Points = {PointWith(0.3, 0.2), PointWith(0.8, 0.7), PointWith(0.1, std::nullopt)};
    TFlowResultsModel model(run);
    // The point values become the column headers: 30.456 shows as "30.46" and 130 with no
    // decimals.
    model.SetPoints({13, 30.456, 130});
    model.SetShownRows(TFlowResultsModel::kAllRows);
    model.SetShownPoints(3);
    const QColor green(Qt::darkGreen), red(Qt::red);
    auto colour = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::ForegroundRole).value<QColor>();
    };
    auto text = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    const int flow = TFlowResultsModel::kFlowErrorRow,
              current = TFlowResultsModel::kCurrentErrorRow;
    EXPECT_EQ(colour(flow, 1), green);
    EXPECT_EQ(colour(flow, 2), red);  // 0.8 is not below the tolerance: it fails
    EXPECT_EQ(colour(current, 1), green);
    EXPECT_EQ(colour(current, 2), red);
    EXPECT_EQ(colour(current, 3), red);
    EXPECT_EQ(text(current, 3), QStringLiteral("—"));
    // Row 1 is not an error row, so it has no colour.
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ForegroundRole).isValid());
    EXPECT_EQ(text(0, 0), QStringLiteral("Q имитируемый"));
    EXPECT_EQ(text(current, 0), QStringLiteral("I погрешность"));
    // Row 5, one of the current rows, shows the point's 4.7.
    EXPECT_EQ(text(5, 1), QStringLiteral("4.7"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Точка"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("30.46"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("130"));

    // A point not begun and the current rows of a run without a current output stay empty.
    model.SetShownPoints(2);
    // With only two points shown, the third column is empty although the run holds three points.
    EXPECT_EQ(text(0, 3), QString());
    // The model reads the run live, so clearing the flag after construction empties row 5 at once.
    run.CurrentUsed = false;
    EXPECT_EQ(text(5, 1), QString());
    model.SetShownRows(1);
    EXPECT_EQ(model.rowCount(), 1);
}

// The form gets the scripted dialogs, so its messages land in dialogs_.Messages instead of a
// message box.
class SetupStabilFormTest : public ::testing::Test {
  protected:
    TScriptedDialogs dialogs_;
    TSetupStabilForm form_{dialogs_};
};

// Decreasing, unordered, equal and non-numeric points are all refused with the same message;
// "10,5" with a comma is taken as 10.5.
TEST_F(SetupStabilFormTest, PointsOutOfOrderAreRefusedAndIncreasingOnesTaken) {
    form_.SetSettings({});
    EXPECT_TRUE(Child<QLineEdit>(form_, "edtSettling")->isReadOnly());
    const struct {
        const char *P1, *P2, *P3;
        bool Taken;
    } cases[] = {{"30", "13", "130", false},
                 {"13", "130", "30", false},
                 {"13", "13", "130", false},
                 {"13", "x", "130", false},
                 {"10,5", "40", "150", true}};
    for (const auto& c : cases) {
        dialogs_.Messages.clear();
        // The result is reset to Rejected before each Accept, so an Accepted result can only come
        // from the current case.
        form_.setResult(QDialog::Rejected);
        Child<QLineEdit>(form_, "edtPoint1")->setText(QString::fromLatin1(c.P1));
        Child<QLineEdit>(form_, "edtPoint2")->setText(QString::fromLatin1(c.P2));
        Child<QLineEdit>(form_, "edtPoint3")->setText(QString::fromLatin1(c.P3));
        form_.Accept();
        EXPECT_EQ(form_.result() == QDialog::Accepted, c.Taken) << c.P1 << c.P2 << c.P3;
        EXPECT_EQ(dialogs_.Messages.isEmpty(), c.Taken);
        if (!c.Taken) {
            EXPECT_EQ(dialogs_.Messages,
                      QStringList{QStringLiteral("Значения точек должны возрастать!")});
        }
    }
    // After the loop the settings hold the last accepted case.
    EXPECT_EQ(form_.Settings().Point1, 10.5);
    EXPECT_EQ(form_.Settings().Point3, 150.0);
}

class StabilFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    // The settings text gives CountStepSZ=2 and CountStepAvgRashod=5; the second test reads the
    // first back from the page and finds the second in the saved settings.
    StabilFrmOnRig()
        : TRigPagesWindow(QStringLiteral("[StabilFrm]\nCountStepSZ=2\nCountStepAvgRashod=5\n")) {}
    void SetUp() override {
        clock_.SetExchangeMs(50);
        AddFlowmeter();
        EnterFlowmeterPage();
        // Adds the dkImr device to the rig and shows its tab, as for the flow-rate verification.
        AddRigDevice(dkImr);
        ShowTab(Imr());
    }
    TStabilFrm& Page() { return *Form().PageAs<TStabilFrm>(TPageId::StabilFrm); }
};

// Closing the window in the middle of a point stops the run; the window closes once the
// run's last wait has ended, with nothing archived and the simulator at rest.
TEST_F(StabilFrmOnRig, ClosingTheWindowDuringARunStopsItThenCloses) {
    // The window is shown first so the test can later wait for the close to hide it.
    Form().show();
    bool closeAsked = false;
    // The handler acts only on the first FlowShown, closing the window in the middle of the run.
    QObject::connect(&Page().Verification(), &TFlowVerification::FlowShown, [&](qint64, double) {
        if (closeAsked) return;
        closeAsked = true;
        Form().close();
        // Closing during a run does not close at once: the form is marked as closing and the
        // verification has stopped running.
        EXPECT_TRUE(Form().IsClosing());
        EXPECT_FALSE(Page().Verification().IsRunning());
    });
    // Entering the page runs the verification and returns only when it has ended, so the checks
    // below see its final state.
    Form().ShowPage(&Page());
    EXPECT_TRUE(closeAsked);
    EXPECT_FALSE(Page().Verification().IsBusy());
    EXPECT_FALSE(Records.Flow[0].has_value());
    EXPECT_EQ(rig_.Simulator().Flow(), 0.0);
    // The window hides only later; ProcessUntil pumps events until it does.
    EXPECT_TRUE(ProcessUntil([&] { return !Form().isVisible(); }));
}

TEST_F(StabilFrmOnRig, EnteringRunsTheVerificationAndShowsItsResults) {
    EXPECT_EQ(Page().Settings().CountStepAvgRashod, 5);
    Dialogs.TimedAnswers = {false};  // stay on the page for the picture
    bool checkedWhileRunning = false;
    // The first FlowShown comes mid-run: buttons that send requests and both navigation buttons
    // must be off, Stop on, and the results showing a single row.
    QObject::connect(&Page().Verification(), &TFlowVerification::FlowShown, [&](qint64, double) {
        if (checkedWhileRunning) return;
        checkedWhileRunning = true;
        EXPECT_FALSE(Child<QPushButton>(Page(), "btnStart")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(Page(), "btnSetup")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(Page(), "btnStop")->isEnabled());
        EXPECT_FALSE(Form().NextEnabled());
        EXPECT_FALSE(Form().PrevEnabled());
        EXPECT_EQ(Page().Results().rowCount(), 1);
    });
    Form().ShowPage(&Page());
    EXPECT_TRUE(checkedWhileRunning);
    // Records.Flow[0] is the record of the first channel, the one lblStabilChannel names.
    ASSERT_TRUE(Records.Flow[0].has_value());
    EXPECT_TRUE(Records.Flow[0]->Passed);
    EXPECT_TRUE(Page().IsDone());
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
    EXPECT_TRUE(Child<QPushButton>(Page(), "btnStart")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(Page(), "btnStop")->isEnabled());
    EXPECT_EQ(Child<QLabel>(Page(), "lblStabilChannel")->text(), QStringLiteral("Первый"));
    EXPECT_EQ(Child<QLabel>(Page(), "lblStabilMode")->text(), QStringLiteral("Поверка"));
    EXPECT_NE(Child<QLabel>(Page(), "lblStabilZeroOffset")->text(), QStringLiteral("0"));
    const TFlowResultsModel& model = Page().Results();
    // After the run the model shows every flow row again.
    ASSERT_EQ(model.rowCount(), TFlowResultsModel::kFlowRows);
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(
            model.data(model.index(TFlowResultsModel::kFlowErrorRow, column), Qt::ForegroundRole)
                .value<QColor>(),
            QColor(Qt::darkGreen));
    auto* chart = Child<TSampleChart>(Page(), "chtSamples");
    EXPECT_FALSE(chart->FlowPoints().isEmpty());
    // Refreshed so the chart is drawn before the screenshot and the legend check.
    chart->Refresh();
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("stabil_frm.png")));
    // Every entry of the chart's legend whole at the window's size.
    int shown = 0;
    // Only visible legend labels count; each must be at least as wide as its text, and at least
    // four must be shown.
    for (const QLabel* name : chart->findChildren<QLabel*>(QStringLiteral("legendEntry"))) {
        if (!name->isVisible()) continue;
        ++shown;
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text()))
            << name->text().toStdString();
    }
    EXPECT_GE(shown, 4);

    // The settings go into the page's section.
    TIniFile ini;
    // SaveSettings writes into the "StabilFrm" section; Point3 is 130, matching the third header
    // of the results, and CountStepSZ keeps the 2 given at construction.
    Page().SaveSettings(ini);
    EXPECT_EQ(ini.ReadFloat("StabilFrm", "Point3", 0), 130.0);
    EXPECT_EQ(ini.ReadInteger("StabilFrm", "CountStepSZ", 0), 2);
}

}  // namespace
}  // namespace trelon::wizard::test
