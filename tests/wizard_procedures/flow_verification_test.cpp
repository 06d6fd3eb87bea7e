// The verification by flow rate against the rig's model: a good channel passes with and
// without a current output, its zero offset written as -t and read back; a failing channel
// fails with its errors above the tolerance while the others pass; Stop, a silent
// simulator and a flowmeter that never reaches verification mode end the run with the
// simulator stopped, navigation given back and nothing more written to the flowmeter.
#include <QFile>

#include "flow_log.h"
#include "flow_point.h"
#include "flow_verification_fixture.h"
#include "zero_calibration.h"

namespace trelon::wizard::test {
namespace {

const QString kFailedMessage = QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой.");
const QString kRunError = QStringLiteral("Ошибка работы. Смотрите \"лог\"");

class FlowVerificationOnRig : public FlowVerificationRig {
  protected:
    // Every averaged sample lies in the point's measuring window: after the settling time,
    // within the point's time.
    void ExpectSamplesInWindows(const TFlowRun& run) {
        ASSERT_EQ(starts_.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const TFlowPoint& point = run.Points[k];
            EXPECT_GT(point.Flow.Count(), 10) << k;
            for (const TSample& s : point.Samples) {
                EXPECT_GE(s.TimeMs, starts_[k] + (kShortPoints.CountStepSZ + 1) * 1000) << k;
                EXPECT_LE(s.TimeMs, starts_[k] + kShortPoints.TotalS() * 1000 + 100) << k;
            }
        }
    }
};

TEST_F(FlowVerificationOnRig, AGoodChannelPassesAndItsZeroOffsetIsWrittenAndReadBack) {
    ASSERT_TRUE(verification_.Run());
    ASSERT_TRUE(records_.Flow[0].has_value());
    const TFlowRun& run = *records_.Flow[0];
    EXPECT_TRUE(run.Passed);
    EXPECT_TRUE(verification_.IsDone());
    EXPECT_FALSE(run.CurrentUsed);
    for (const TFlowPoint& point : run.Points) {
        EXPECT_TRUE(PointPassed(point, false, kCurrentTolerance));
        EXPECT_LT(*PointFlowError(point), kFlowTolerance);
    }
    ExpectSamplesInWindows(run);

    // Channel 1 reads 0.03 m3/h and 0.12 % too much: t from the first two points.
    EXPECT_NEAR(run.ZeroOffset, 0.0524, 0.003);
    ASSERT_TRUE(run.ZeroOffsetRead.has_value());
    EXPECT_NEAR(*run.ZeroOffsetRead, -run.ZeroOffset, 1e-6);
    EXPECT_NEAR(RigZeroOffset(0), -run.ZeroOffset, 1e-6);

    EXPECT_TRUE(rig_.Flowmeter().InVerification());
    EXPECT_EQ(rig_.Simulator().Flow(), 0.0);
    EXPECT_EQ(dialogs_.Questions.size(), 1);
    EXPECT_TRUE(dialogs_.Questions[0].endsWith(QStringLiteral("(токовый выход не задействован)")));
    EXPECT_EQ(dialogs_.TimedMessages,
              QStringList{QStringLiteral(
                  "Переход: Сейчас будет осуществлен переход\rк поверке по объему")});
    EXPECT_EQ(pagesRequested_, 1);
    ASSERT_FALSE(navigation_.empty());
    EXPECT_EQ(navigation_.back(), std::make_pair(true, true));
    // Without the flow log every flow shown during the run beeps (and the prompt once).
    EXPECT_EQ(dialogs_.Beeps, flowsShown_ + 1);
}

TEST_F(FlowVerificationOnRig, AGoodChannelPassesWithTheSlotsCurrentOutput) {
    UseSlotCurrent();
    ASSERT_TRUE(verification_.Run());
    const TFlowRun& run = *records_.Flow[0];
    EXPECT_TRUE(run.Passed);
    EXPECT_TRUE(run.CurrentUsed);
    ASSERT_TRUE(run.Scale.has_value());
    for (const TFlowPoint& point : run.Points) {
        ASSERT_TRUE(point.ExpectedCurrent && point.MeasuredCurrent);
        EXPECT_LT(*PointCurrentError(point), kCurrentTolerance);
        const auto currents =
            std::count_if(point.Samples.begin(), point.Samples.end(),
                          [](const TSample& s) { return s.Kind == TSample::TKind::Current; });
        EXPECT_GT(currents, 10);
    }
    // 4 + 16 * Q / 300 at the third point, measured by the uncorrected meter.
    EXPECT_NEAR(*run.Points[2].ExpectedCurrent, 4 + 16 * 130.0 / 300, 0.05);
    EXPECT_TRUE(dialogs_.Questions[0].endsWith(
        QStringLiteral("подключите токовый выход слота 1 ко входу ИПТ №1")));
}

// A current meter that reads 0.1 mA high fails the current verdict alone: the flow errors
// still pass.
TEST_F(FlowVerificationOnRig, ACurrentMeterOffsetFailsOnlyTheCurrentVerdict) {
    UseSlotCurrent();
    Command("set ipt offset 0.1");
    ASSERT_TRUE(verification_.Run());
    const TFlowRun& run = *records_.Flow[0];
    EXPECT_FALSE(run.Passed);
    for (const TFlowPoint& point : run.Points) {
        EXPECT_LT(*PointFlowError(point), kFlowTolerance);
        EXPECT_GT(*PointCurrentError(point), kCurrentTolerance);
    }
    EXPECT_EQ(dialogs_.Messages, QStringList{kFailedMessage});
}

TEST_F(FlowVerificationOnRig, AFailingChannelFailsItsVerdictAndTheOthersPass) {
    Command("fault fz fail 2");
    ASSERT_TRUE(fz_.SetChannel(1));
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    ASSERT_TRUE(verification_.Run());
    ASSERT_TRUE(records_.Flow[1].has_value());
    EXPECT_FALSE(records_.Flow[1]->Passed);
    EXPECT_GT(*PointFlowError(records_.Flow[1]->Points[2]), kFlowTolerance);
    EXPECT_TRUE(verification_.IsDone());  // a failed run still counts as done
    EXPECT_EQ(dialogs_.Messages, QStringList{kFailedMessage});
    EXPECT_EQ(pagesRequested_, 0);

    ASSERT_TRUE(fz_.SetChannel(0));
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    ASSERT_TRUE(verification_.Run());
    EXPECT_TRUE(records_.Flow[0]->Passed);
    EXPECT_EQ(verification_.LastCompletedChannel(), 0);
}

TEST_F(FlowVerificationOnRig, NoAtTheConnectionPromptEndsTheRunDoneOnlyAwayFromTheMetrologist) {
    for (const bool metrolog : {true, false}) {
        verification_.Options().PlaceMetrolog = metrolog;
        dialogs_.Answers = {false};
        SetHolding(0xC2D0, 0.25);
        EXPECT_FALSE(verification_.Run());
        EXPECT_EQ(verification_.IsDone(), !metrolog);
        EXPECT_EQ(RigZeroOffset(0), 0.25);  // nothing written
        EXPECT_EQ(rig_.Simulator().Flow(), 0.0);
    }
}

// While one procedure drives the devices no other starts: it would share their queries.
TEST_F(FlowVerificationOnRig, NoOtherProcedureStartsWhileItRuns) {
    TZeroCalibrationRun zero(context_, records_, dialogs_);
    bool refused = false;
    int sentMeanwhile = -1;
    AtPoint(1, [&] {
        const int sent = modbus_->Sent();
        refused = !zero.RunAuto();
        sentMeanwhile = modbus_->Sent() - sent;
    });
    EXPECT_TRUE(verification_.Run());
    EXPECT_TRUE(refused);
    EXPECT_EQ(sentMeanwhile, 0);
    EXPECT_FALSE(zero.IsBusy());
}

TEST_F(FlowVerificationOnRig, StopInTheMiddleOfAPointEndsTheRunWithTheSimulatorStopped) {
    AtPoint(2, [this] { verification_.Stop(); });
    EXPECT_FALSE(verification_.Run());
    EXPECT_EQ(rig_.Simulator().Flow(), 0.0);
    EXPECT_EQ(RigZeroOffset(0), 0.0);  // the offset of point 2 never written
    EXPECT_FALSE(records_.Flow[0].has_value());
    EXPECT_FALSE(verification_.IsDone());  // "PlaceMetrolog": an abort leaves it not done
    EXPECT_TRUE(log_.Lines.contains(QStringLiteral("... прервано пользователем...")));
    ASSERT_FALSE(navigation_.empty());
    EXPECT_EQ(navigation_.back(), std::make_pair(true, false));
    EXPECT_FALSE(verification_.IsBusy());
}

TEST_F(FlowVerificationOnRig, ASilentSimulatorEndsTheRunBeforeTheOffsetIsWritten) {
    QString hint;
    QObject::connect(&verification_, &TProcedure::HintChanged,
                     [&hint](const QString& text) { hint = text; });
    AtPoint(2, [this] { Command("fault imr silent"); });
    EXPECT_FALSE(verification_.Run());
    EXPECT_EQ(RigZeroOffset(0), 0.0);
    EXPECT_FALSE(records_.Flow[0].has_value());
    EXPECT_EQ(hint, kRunError);
    EXPECT_TRUE(log_.Lines.contains(QStringLiteral("ИМР не имитирует расход")));
    ASSERT_FALSE(navigation_.empty());
    EXPECT_EQ(navigation_.back(), std::make_pair(true, false));
    EXPECT_EQ(pagesRequested_, 0);
    // Once the simulator answers again it can be stopped.
    Command("clear imr");
    EXPECT_TRUE(imr_.StopSimulation());
}

TEST_F(FlowVerificationOnRig, AFlowmeterThatNeverReachesVerificationFailsTheRun) {
    Command("fault fz no-verification");
    SetHolding(0xC2D0, 0.25);  // an offset from before: it must stay
    EXPECT_FALSE(verification_.Run());
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
    EXPECT_EQ(RigZeroOffset(0), 0.25);
    EXPECT_FALSE(verification_.IsDone());
    EXPECT_EQ(navigation_.back(), std::make_pair(true, false));
}

TEST_F(FlowVerificationOnRig, AFlowmeterThatStopsAnsweringEndsThePointWithoutSamples) {
    // Silent from the first flow read on: the reads fail, the point's time runs out on
    // the clock (each failure waits a tick), and no offset is computed from nothing.
    Command("fault fz silent fn 4 reg 0xC1B8-0xC1BF");
    SetHolding(0xC2D0, 0.25);
    EXPECT_FALSE(verification_.Run());
    EXPECT_FALSE(records_.Flow[0].has_value());
    EXPECT_EQ(rig_.Simulator().Flow(), 0.0);
    EXPECT_EQ(RigZeroOffset(0), 0.0);  // 0 before the points; -t never came
    EXPECT_TRUE(
        log_.Lines.contains(QStringLiteral("В точке 13 не получено ни одного значения расхода")));
}

TEST_F(FlowVerificationOnRig, TheFlowLogGetsOneLinePerFlowInsteadOfABeep) {
    QFile ini(dir_.filePath(QStringLiteral("ZRT.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[StabilFrm]\nlogq=1\n");
    ini.close();
    ASSERT_TRUE(fz_.ReadSecondarySerial());
    ASSERT_TRUE(verification_.Run());
    QFile log(FlowLogPath(dir_.path() + u'/', fz_.Values().SecondarySerial));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_EQ(lines.size(), flowsShown_ + 1);  // and the empty rest after the last
    EXPECT_EQ(lines.front().size(), 23);
    EXPECT_EQ(dialogs_.Beeps, 1);  // the prompt's
}

}  // namespace
}  // namespace trelon::wizard::test
