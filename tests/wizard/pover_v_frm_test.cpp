// The volume verification page over the rig: entering it runs the verification and shows
// the columns, their verdict colours (read from the table model, not from a view), the
// volumes, the pulse counter's counts and the chart of the flow; a run disables what sends
// requests and "стоп" ends it; the settings go through the dialog, which names a value it
// refuses, and the settings file.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ini_file.h"
#include "pover_v_frm.h"
#include "rig_pages.h"
#include "sample_chart.h"
#include "setup_pover_v_form.h"
#include "value_text.h"
#include "volume_results_model.h"

namespace trelon::wizard::test {
namespace {

using TRow = TVolumeResultsModel::TRow;

class PoverVFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        fz_.Bind(&port_, kFlowmeterAddress);
        context_.Simulator().Bind(&port_, kSimulatorAddress);
        context_.CurrentMeter().Bind(&port_, kCurrentMeterAddress);
        context_.PulseCounter().Bind(&port_, kPulseCounterAddress);
        clock_.SetExchangeMs(100);
        Form().Params().PlaceMetrolog = false;
    }
    TPoverVFrm& Page() { return *Form().PageAs<TPoverVFrm>(TPageId::PoverVFrm); }
    QVariant Cell(int row, int column, int role = Qt::DisplayRole) {
        const TVolumeResultsModel& model = Page().Results();
        return model.data(model.index(row, column), role);
    }
    template <class T>
    T* Control(const char* name) {
        return Child<T>(Page(), name);
    }
};

TEST_F(PoverVFrmOnRig, EnteringRunsTheVerificationAndShowsItsColumns) {
    Dialogs.TimedAnswers = {true, false};  // start; stay on the page afterwards
    Form().ShowPage(&Page());
    ASSERT_TRUE(Records.Volume[0]);
    EXPECT_TRUE(Records.Volume[0]->Passed);
    EXPECT_TRUE(Page().IsDone());
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());

    const TVolumeColumn& column = Records.Volume[0]->Columns[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Cell(TRow::rowMeasuredVolume, k).toString(), DecimalText(*column.MeasuredVolume));
        EXPECT_EQ(Cell(TRow::rowExpectedPulses, k).toString(),
                  QString::number(*column.ExpectedPulses));
        for (int row : {TRow::rowFlowError, TRow::rowVolumeError, TRow::rowPulseError})
            EXPECT_EQ(Cell(row, k, Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen))
                << row;
        EXPECT_EQ(Cell(TRow::rowMeanFlow, k, Qt::ForegroundRole), QVariant());
        EXPECT_EQ(Cell(TRow::rowCurrentError, k), QVariant());  // no current output
    }
    EXPECT_EQ(Page().Results().headerData(TRow::rowPulseError, Qt::Vertical).toString(),
              QStringLiteral("Импульсы погрешность"));
    EXPECT_EQ(Control<QLineEdit>("EdtVIzm")->text(), Cell(TRow::rowMeasuredVolume, 0).toString());
    EXPECT_FALSE(Control<QLineEdit>("EdtVImit")->text().isEmpty());
    EXPECT_TRUE(Control<QGroupBox>("gbUsi")->isVisible());  // away from a metrologist
    EXPECT_FALSE(Control<QGroupBox>("gbTok")->isVisible());
    // The chart holds the flow while the simulation runs, the settling included.
    const QList<QPointF>& flows = Page().Chart().FlowPoints();
    ASSERT_FALSE(flows.isEmpty());
    EXPECT_LT(flows.front().x(), Page().Run().Settings().CountStepSZ);
    EXPECT_GT(flows.back().x(), column.DurationS - 1);
    EXPECT_LT(flows.back().x(), column.DurationS + 1);
    const auto middle = std::find_if(
        flows.begin(), flows.end(), [&](const QPointF& p) { return p.x() > column.DurationS / 2; });
    ASSERT_NE(middle, flows.end());
    EXPECT_NEAR(middle->y(), *column.Simulated, *column.Simulated * 0.008);
    Page().Chart().Refresh();
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("pover_v_frm.png")));

    // Entered again on the same channel, a done page does not run again.
    const int starts = Dialogs.TimedMessages.size();
    Form().ShowPage(&Page());
    EXPECT_EQ(Dialogs.TimedMessages.size(), starts);
}

TEST_F(PoverVFrmOnRig, AFailedColumnIsRedInTheModel) {
    ASSERT_EQ(Command("fault fz fail 1"), "");
    Form().ShowPage(&Page());
    ASSERT_TRUE(Records.Volume[0]);
    EXPECT_FALSE(Records.Volume[0]->Passed);
    EXPECT_TRUE(Page().IsDone());  // the wizard may go on to the report
    for (int row : {TRow::rowFlowError, TRow::rowVolumeError})
        EXPECT_EQ(Cell(row, 2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << row;
    // The pulses still match the flowmeter's own volume.
    EXPECT_EQ(Cell(TRow::rowPulseError, 2, Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::darkGreen));
    EXPECT_EQ(Dialogs.Messages,
              QStringList({QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой.")}));
}

TEST_F(PoverVFrmOnRig, ARunDisablesWhatSendsRequestsAndStopEndsIt) {
    // The page learns of the flowmeter's connection from its link.
    ASSERT_TRUE(SetOpen(false));
    ASSERT_TRUE(SetOpen(true));
    Dialogs.TimedAnswers = {false};  // the page shown, its run not started
    Form().ShowPage(&Page());
    QPushButton* start = Control<QPushButton>("BtnStart");
    QPushButton* stop = Control<QPushButton>("BtnStop");
    QPushButton* setup = Control<QPushButton>("BtnSetup");
    bool checked = false;
    QObject::connect(&Page().Run(), &TVolumeVerification::FlowSampled,
                     [&](double seconds, double, double) {
                         if (checked || seconds < 30) return;
                         checked = true;
                         EXPECT_FALSE(start->isEnabled());
                         EXPECT_FALSE(setup->isEnabled());
                         EXPECT_FALSE(Form().NextEnabled());
                         EXPECT_FALSE(Form().PrevEnabled());
                         ASSERT_TRUE(stop->isEnabled());
                         stop->click();
                     });
    EXPECT_TRUE(start->isEnabled());
    start->click();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(Records.Volume[0]);
    EXPECT_EQ(rig_.Simulator().Flow(), 0);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
}

TEST_F(PoverVFrmOnRig, TheSettingsGoThroughTheDialogAndTheSettingsFile) {
    TSetupPoverVForm& dialog = Page().SetupForm();
    dialog.SetSettings(Page().Run().Settings());
    EXPECT_EQ(Child<QLineEdit>(dialog, "EdtRashod")->text(), QStringLiteral("250"));
    // "Принять" tells which field it refuses and stays.
    struct TRefused {
        const char* Field;
        const char* Text;
        const char* Message;
    };
    const TRefused refused[] = {
        {"EdtObjem", "abc", "Накапливаемый объем, м3: \"abc\" не подходит.\rНужно число больше 0."},
        {"EdtRashod", "0", "Расход, м3/ч: \"0\" не подходит.\rНужно число больше 0."},
        {"EdtCountStepSZ", "12.5",
         "Время выхода на режим, с: \"12.5\" не подходит.\rНужно целое число секунд от 0 до "
         "86400."},
    };
    for (const TRefused& r : refused) {
        dialog.SetSettings(Page().Run().Settings());
        Child<QLineEdit>(dialog, r.Field)->setText(QString::fromUtf8(r.Text));
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << r.Field;
        ASSERT_FALSE(Dialogs.Messages.isEmpty());
        EXPECT_EQ(Dialogs.Messages.last(), QString::fromUtf8(r.Message));
        EXPECT_FALSE(dialog.Settings());
    }
    dialog.SetSettings(Page().Run().Settings());
    Child<QLineEdit>(dialog, "EdtObjem")->setText(QStringLiteral("2,5"));
    Child<QLineEdit>(dialog, "EdtCountStepSZ")->setText(QStringLiteral("12"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.Settings());
    Page().Run().Settings() = *dialog.Settings();

    TIniFile ini;
    Page().SaveSettings(ini);
    EXPECT_EQ(ini.ReadString("PoverVFrm", "Objem", ""), "2.5");
    Page().Run().Settings() = {};
    Page().LoadSettings(ini);
    EXPECT_EQ(Page().Run().Settings().Objem, 2.5);
    EXPECT_EQ(Page().Run().Settings().Rashod, 250);
    EXPECT_EQ(Page().Run().Settings().CountStepSZ, 12);
}

}  // namespace
}  // namespace trelon::wizard::test
