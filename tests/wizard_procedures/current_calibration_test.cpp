// The current-output calibration on the rig's flowmeter and current meter: a good slot is
// calibrated and its four measured currents written and read back; a slot whose DAC errs
// too much, a meter that gives no reading, a refused write and a stop in the middle of a
// point end the calibration, the slot's calibration always stopped, nothing (or, for the
// refused write, nothing after it) written; a flowmeter kept out of the working mode is not
// calibrated and the log says why; a flowmeter without a current slot is done at once.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "current_calibration.h"
#include "link_codes.h"
#include "procedure_rig.h"
#include "value_text.h"

namespace trelon::wizard::test {
namespace {

constexpr int kCalibCurrents = 0xC02C;  // point p of slot s at + 4p + 2s
constexpr int kCalibrating = 60;        // + slot: 1 while calibrating

class CurrentCalibrationOnRig : public ProcedureOnRig {
  protected:
    void SetUp() override {
        ProcedureOnRig::SetUp();
        QObject::connect(
            &run_, &TCurrentCalibrationRun::PointStatus, &run_,
            [this](int point, const QString& text) { statuses_.emplace_back(point, text); });
        QObject::connect(&run_, &TProcedure::NavigationChanged, &run_,
                         [this](bool prev, bool next) {
                             navigation_ = {prev, next};
                         });
        QObject::connect(&run_, &TProcedure::HintChanged, &run_,
                         [this](const QString& hint) { hint_ = hint; });
    }
    // The slot's four calibration currents in the flowmeter.
    std::vector<double> CalibCurrents(int slot) {
        std::vector<double> values;
        for (int point = 0; point < 4; ++point)
            values.push_back(HoldingValue(kCalibCurrents + 4 * point + 2 * slot));
        return values;
    }
    void ExpectNothingWritten(const std::vector<double>& before) {
        EXPECT_EQ(CalibCurrents(0), before);
        EXPECT_EQ(HoldingValue(kCalibrating), 0) << "the calibration is stopped";
        EXPECT_FALSE(run_.IsDone());
        EXPECT_EQ(navigation_, std::make_pair(true, false));
        EXPECT_EQ(hint_, QStringLiteral("ошибка калибровки. Смотрите \"лог\""));
    }

    TCurrentCalibrationRun run_{context_, records_, dialogs_};
    std::vector<std::pair<int, QString>> statuses_;
    std::pair<bool, bool> navigation_;
    QString hint_;
};

TEST_F(CurrentCalibrationOnRig, AGoodSlotIsCalibratedWrittenAndReadBack) {
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    ASSERT_TRUE(run_.ReadSlotInfo());
    EXPECT_EQ(run_.CurrentSlot(), 1);
    EXPECT_FALSE(run_.IsDone());
    const qint64 start = clock_.NowMs();

    EXPECT_TRUE(run_.RunAuto());
    EXPECT_GE(clock_.NowMs() - start, 4 * kCalibrationPointSeconds * 1000);
    EXPECT_EQ(dialogs_.Questions,
              QStringList{QStringLiteral("Подключите токовый выход слота №1\rко входу ИПТ №1")});
    EXPECT_FALSE(rig_.Flowmeter().InVerification()) << "calibrated in working mode";
    EXPECT_TRUE(Logged(QStringLiteral("НАЧАЛО калибровки дополнительного слота №1")));
    const std::optional<TCurrentCalibration>& record = records_.Calibrations[0];
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->Plausible);
    EXPECT_TRUE(record->Written);
    const std::vector<double> written = CalibCurrents(0);
    for (int point = 0; point < 4; ++point) {
        // The slot's own error (0.1 % + 0.004 mA) as the meter (0.02 %) sees it.
        const double nominal = kCalibrationPoints[size_t(point)];
        ASSERT_TRUE(record->Measured[size_t(point)]);
        EXPECT_NEAR(*record->Measured[size_t(point)], (nominal * 1.001 + 0.004) * 1.0002, 1e-6);
        EXPECT_NEAR(written[size_t(point)], *record->Measured[size_t(point)], 1e-5);
    }
    EXPECT_EQ(HoldingValue(kCalibrating), 0);
    EXPECT_TRUE(run_.IsDone());
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_EQ(hint_, QStringLiteral("Калибровка закончена"));
    const std::vector<std::pair<int, QString>> writes{{0, ResultText(mbcOK)},
                                                      {1, ResultText(mbcOK)},
                                                      {2, ResultText(mbcOK)},
                                                      {3, ResultText(mbcOK)}};
    EXPECT_EQ(statuses_, writes);

    statuses_.clear();
    ASSERT_TRUE(run_.ReadBack());
    ASSERT_EQ(statuses_.size(), 4u);
    for (int point = 0; point < 4; ++point)
        EXPECT_EQ(statuses_[size_t(point)].second, DecimalText(written[size_t(point)]));
}

// The 4 mA point 1 % off fails the 0.8 % limit; 0.5 % off (0.52 % with the meter's error)
// passes.
TEST_F(CurrentCalibrationOnRig, TheSlotsDacDecidesWhetherTheCalibrationIsWritten) {
    const struct {
        const char* Dac;
        bool Plausible;
    } cases[] = {{"set fz dac 1 1 0", false}, {"set fz dac 1 0.5 0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dac);
        log_.Lines.clear();
        Command(c.Dac);
        ASSERT_TRUE(run_.ReadSlotInfo());
        const std::vector<double> before = CalibCurrents(0);
        EXPECT_EQ(run_.RunAuto(), c.Plausible);
        ASSERT_TRUE(records_.Calibrations[0]);
        EXPECT_EQ(records_.Calibrations[0]->Plausible, c.Plausible);
        EXPECT_EQ(records_.Calibrations[0]->Written, c.Plausible);
        EXPECT_EQ(Logged(QStringLiteral("что-то значения токов подозрительные... >0.8%")),
                  !c.Plausible);
        if (!c.Plausible) {
            ExpectNothingWritten(before);
            EXPECT_TRUE(Logged(QStringLiteral(
                "Проверьте физическое наличие токового выхода и подключения к ИПТ")));
        } else {
            EXPECT_NE(CalibCurrents(0), before);
        }
    }
}

TEST_F(CurrentCalibrationOnRig, AStopInTheMiddleOfAPointWritesNothing) {
    SetHolding(8, 2);  // slot 2 a current slot too: not calibrated after the stop
    ASSERT_TRUE(run_.ReadSlotInfo());
    QObject::connect(&run_, &TCurrentCalibrationRun::PointMeasured, &run_,
                     [this](int point, double) {
                         if (point == 2) run_.Stop();
                     });
    const std::vector<double> before = CalibCurrents(0);
    EXPECT_FALSE(run_.RunAuto());
    ExpectNothingWritten(before);
    EXPECT_TRUE(Logged(QStringLiteral("Прервано пользователем")));
    EXPECT_TRUE(statuses_.empty());
    EXPECT_FALSE(records_.Calibrations[0]);
    EXPECT_EQ(dialogs_.Questions.size(), 1);
}

// The point's current comes only from a reading of the meter within it.
TEST_F(CurrentCalibrationOnRig, AMeterThatGivesNoReadingFailsTheCalibration) {
    ASSERT_TRUE(ipt_.ReadCurrents());  // a current from before the calibration
    Command("fault ipt silent");
    ASSERT_TRUE(run_.ReadSlotInfo());
    const std::vector<double> before = CalibCurrents(0);
    EXPECT_FALSE(run_.RunAuto());
    ExpectNothingWritten(before);
    EXPECT_TRUE(Logged(QStringLiteral("Не удалось считать ток ИПТ в точке 0 мА")));
    EXPECT_FALSE(records_.Calibrations[0]);
}

// A flowmeter that does not come back to the working mode is not calibrated, and the log
// says why.
TEST_F(CurrentCalibrationOnRig, AFlowmeterThatStaysOutOfTheWorkingModeIsNotCalibrated) {
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    Command("fault fz no-working");
    ASSERT_TRUE(run_.ReadSlotInfo());
    const std::vector<double> before = CalibCurrents(0);
    EXPECT_FALSE(run_.RunAuto());
    const QString ended = QStringLiteral("... досрочное завершение ожидания перевода...");
    const QString refused =
        QStringLiteral("Калибровать токовые слоты можно только в рабочем режиме");
    ASSERT_TRUE(Logged(ended));
    ASSERT_TRUE(Logged(refused));
    EXPECT_LT(log_.Lines.indexOf(ended), log_.Lines.indexOf(refused));
    EXPECT_EQ(CalibCurrents(0), before);
    EXPECT_FALSE(run_.IsDone());
    EXPECT_EQ(hint_, QStringLiteral("ошибка калибровки. Смотрите \"лог\""));
}

// The writes are awaited: a refused one fails the calibration, says so and stops the rest.
TEST_F(CurrentCalibrationOnRig, ARefusedCalibrationWriteFailsTheCalibration) {
    Command("fault fz exception 4 fn 16 reg 0xC034-0xC035");  // slot 1's 5 mA point
    ASSERT_TRUE(run_.ReadSlotInfo());
    const std::vector<double> before = CalibCurrents(0);
    EXPECT_FALSE(run_.RunAuto());
    EXPECT_TRUE(Logged(QStringLiteral("Не удалось записать калибровочный ток 5 мА")));
    ASSERT_EQ(statuses_.size(), 3u);
    EXPECT_EQ(statuses_[1].second, ResultText(mbcOK));
    EXPECT_EQ(statuses_[2].second, ResultText(mbcSDF));
    EXPECT_EQ(CalibCurrents(0)[3], before[3]);
    EXPECT_FALSE(records_.Calibrations[0]->Written);
    EXPECT_EQ(HoldingValue(kCalibrating), 0);
    EXPECT_FALSE(run_.IsDone());
}

TEST_F(CurrentCalibrationOnRig, TwoCurrentSlotsSlotOneFirstDoneWhenItSucceeded) {
    SetHolding(8, 2);
    ASSERT_TRUE(run_.ReadSlotInfo());
    EXPECT_EQ(run_.CurrentSlot(), 1);
    dialogs_.Answers = {true, false};  // slot 2 not connected
    EXPECT_TRUE(run_.RunAuto());
    EXPECT_EQ(dialogs_.Questions,
              (QStringList{QStringLiteral("Подключите токовый выход слота №1\rко входу ИПТ №1"),
                           QStringLiteral("Подключите токовый выход слота №2\rко входу ИПТ №1")}));
    EXPECT_TRUE(Logged(QStringLiteral("...прервано...")));
    EXPECT_TRUE(run_.IsDone());
    EXPECT_TRUE(records_.Calibrations[0]->Written);
    EXPECT_FALSE(records_.Calibrations[1]);
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_EQ(hint_, QStringLiteral("ошибка калибровки. Смотрите \"лог\""));
}

TEST_F(CurrentCalibrationOnRig, WithoutACurrentSlotThePageIsDoneAtOnce) {
    // Slots never read: nothing is known to calibrate, and the page is not done.
    EXPECT_FALSE(run_.RunAuto());
    EXPECT_EQ(hint_, QStringLiteral("Токовые слоты не обнаружены."));
    EXPECT_EQ(navigation_, std::make_pair(true, false));

    SetHolding(7, 1);  // both slots universal
    int shown = -1;
    QObject::connect(&run_, &TCurrentCalibrationRun::SlotsShown, &run_,
                     [&](int, int, int current) { shown = current; });
    ASSERT_TRUE(run_.ReadSlotInfo());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(run_.IsDone());
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_TRUE(run_.RunAuto());
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
    EXPECT_TRUE(QidsNamed(QStringLiteral("Старт калибровки токового слота")).empty());
}

TEST_F(CurrentCalibrationOnRig, ASlotMadeACurrentSlotIsCalibrated) {
    SetHolding(7, 1);
    ASSERT_TRUE(run_.ReadSlotInfo());
    ASSERT_TRUE(run_.IsDone());
    EXPECT_TRUE(run_.ChangeSlotType(0, 2));
    EXPECT_EQ(HoldingValue(7), 2);
    EXPECT_EQ(run_.CurrentSlot(), 1);
    EXPECT_TRUE(records_.Calibrations[0]->Written);
    EXPECT_TRUE(run_.IsDone());
}

}  // namespace
}  // namespace trelon::wizard::test
