// The zero calibration on the rig: a good channel's offset is computed from the two points'
// last ten seconds, written and read back; a channel that measures too far off is not
// written; a point without a flow reading, a simulator falling silent and a stop end the
// run before the offset is written, with the simulator stopped (or its stop tried). The
// setup page's command runs it on the current channel, again while the operator wants.
#include <gtest/gtest.h>

#include "procedure_rig.h"
#include "value_text.h"
#include "zero_calibration.h"
#include "zero_command.h"

namespace trelon::wizard::test {
namespace {

constexpr int kZeroOffsets = 0xC2D0;  // + 2 × channel

class ZeroCalibrationOnRig : public ProcedureOnRig {
  protected:
    void SetUp() override {
        ProcedureOnRig::SetUp();
        QObject::connect(&run_, &TProcedure::NavigationChanged, &run_,
                         [this](bool prev, bool next) {
                             navigation_ = {prev, next};
                         });
        QObject::connect(&run_, &TZeroCalibrationRun::MeasuredFlow, &run_, [this] { ++flows_; });
    }
    // A run that did not write an offset: the channel keeps the 0 written at its start, and
    // the simulator makes no flow.
    void ExpectNoOffsetWritten(int channel = 0) {
        EXPECT_EQ(HoldingValue(kZeroOffsets + 2 * channel), 0);
        EXPECT_FALSE(run_.Record().Passed);
        EXPECT_FALSE(run_.IsDone());
        EXPECT_EQ(navigation_, std::make_pair(true, false));
    }

    TZeroCalibrationRun run_{context_, records_, dialogs_};
    std::pair<bool, bool> navigation_;
    int flows_ = 0;
};

TEST_F(ZeroCalibrationOnRig, AGoodChannelsOffsetIsWrittenAndReadBack) {
    SetHolding(kZeroOffsets, 0.5);  // an old offset, replaced
    const qint64 start = clock_.NowMs();
    ASSERT_TRUE(run_.RunAuto());
    EXPECT_GE(clock_.NowMs() - start, 2 * kZeroPointSeconds * 1000);
    EXPECT_TRUE(rig_.Flowmeter().InVerification());
    EXPECT_EQ(rig_.Simulator().Flow(), 0) << "the simulator is stopped afterwards";
    EXPECT_EQ(dialogs_.Questions,
              QStringList{QStringLiteral("Подключите канал 1 расходомера к ИМР")});

    const TZeroCalibration& record = run_.Record();
    EXPECT_EQ(record.Channel, 0);
    // Channel 1 measures 0.12 % high with a true zero of 0.03 m3/h.
    for (size_t point = 0; point < 2; ++point) {
        ASSERT_TRUE(record.Simulated[point] && record.Mean[point] && record.Deviation[point]);
        EXPECT_NEAR(*record.Simulated[point], kZeroPoints[point], 0.5);
        EXPECT_NEAR(*record.Deviation[point], *record.Simulated[point] * 0.0012 + 0.03, 1e-4);
    }
    const double offset = -(*record.Deviation[0] + *record.Deviation[1]) / 2;
    ASSERT_TRUE(record.Offset && record.OffsetRead);
    EXPECT_DOUBLE_EQ(*record.Offset, offset);
    EXPECT_NEAR(*record.OffsetRead, offset, 1e-6);
    EXPECT_NEAR(HoldingValue(kZeroOffsets), offset, 1e-6);
    EXPECT_TRUE(record.Passed);
    EXPECT_TRUE(run_.IsDone());
    EXPECT_EQ(run_.CalibratedChannel(), 0);
    EXPECT_FALSE(run_.Wanted(0));
    EXPECT_TRUE(run_.Wanted(1));
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    ASSERT_TRUE(records_.Zero[0]);
    EXPECT_TRUE(records_.Zero[0]->Passed);

    // Only the flows of each point's last ten seconds are averaged.
    const int averaged = int(record.Samples.size());
    EXPECT_GT(averaged, 0);
    EXPECT_LT(averaged, flows_ / 2 + 2);
    EXPECT_TRUE(Logged(QStringLiteral("НАЧАЛО процесса калибровки нуля канала 1")));
    EXPECT_TRUE(
        Logged(QStringLiteral("В точке 13 отклонение=") + DecimalText(*record.Deviation[0])));
    EXPECT_TRUE(
        Logged(QStringLiteral("Расчитанное смещение нуля для канала 1=") + DecimalText(offset)));
}

TEST_F(ZeroCalibrationOnRig, AChannelTooFarOffIsNotWritten) {
    Command("fault fz fail 1");
    EXPECT_FALSE(run_.RunAuto());
    ExpectNoOffsetWritten();
    EXPECT_TRUE(Logged(
        QStringLiteral("Расход плюс смещение выходит за пределы допустимой погрешности 0.8%")));
    ASSERT_TRUE(records_.Zero[0]);
    EXPECT_TRUE(records_.Zero[0]->Offset);
    EXPECT_FALSE(records_.Zero[0]->Passed);
}

// Without an averaged flow no offset can be computed: nothing is divided, nothing written.
TEST_F(ZeroCalibrationOnRig, APointWithoutFlowReadingsEndsTheRun) {
    Command("fault fz silent fn 4 reg 0xC1B8-0xC1B9");  // channel 1's flow
    EXPECT_FALSE(run_.RunAuto());
    ExpectNoOffsetWritten();
    EXPECT_TRUE(Logged(QStringLiteral("Нет измерений расхода в точке 13")));
    EXPECT_FALSE(records_.Zero[0]);
    EXPECT_EQ(rig_.Simulator().Flow(), 0);
}

TEST_F(ZeroCalibrationOnRig, ASimulatorFallingSilentEndsTheRunWithItsStopTried) {
    QObject::connect(&run_, &TZeroCalibrationRun::RecordChanged, &run_, [this] {
        if (run_.Record().Deviation[0]) Command("fault imr silent");  // after point 1
    });
    EXPECT_FALSE(run_.RunAuto());
    ExpectNoOffsetWritten();
    EXPECT_FALSE(records_.Zero[0]);
    EXPECT_EQ(log_.Lines.back(), QStringLiteral("Не удалось записать команду STOP"));
}

TEST_F(ZeroCalibrationOnRig, AStopInAPointEndsTheRunWithTheSimulatorStopped) {
    QObject::connect(&run_, &TZeroCalibrationRun::MeasuredFlow, &run_, [this] {
        if (flows_ == 20) run_.Stop();
    });
    EXPECT_FALSE(run_.RunAuto());
    ExpectNoOffsetWritten();
    EXPECT_TRUE(Logged(QStringLiteral("... прервано пользователем ...")));
    EXPECT_FALSE(run_.Record().Offset);
    EXPECT_EQ(rig_.Simulator().Flow(), 0);
}

// The setup page's command on the channel the flowmeter has as current.
TEST_F(ZeroCalibrationOnRig, TheCommandCalibratesTheCurrentChannel) {
    ASSERT_TRUE(fz_.SetChannel(1));
    EXPECT_TRUE(CalibrateChannelZero(context_, dialogs_, [this] { return run_.RunAuto(); }));
    EXPECT_TRUE(Logged(QStringLiteral("НАЧАЛО калибровки нуля 2")));
    EXPECT_EQ(dialogs_.Messages,
              QStringList{QStringLiteral("Подсоедините ИМР к выбранному каналу ")});
    ASSERT_TRUE(records_.Zero[1]);
    EXPECT_TRUE(records_.Zero[1]->Passed);
    EXPECT_NE(HoldingValue(kZeroOffsets + 2), 0);
}

TEST_F(ZeroCalibrationOnRig, TheCommandRetriesWhileTheOperatorWants) {
    const QString retry = QStringLiteral("Ошибка калибровки нуля канала 1.\r Попробовать еще раз?");
    const struct {
        std::deque<bool> Answers;
        int Failures;  // before a success; more than the answers allow: never
        int Calls;
        bool Done;
    } cases[] = {{{false}, 5, 1, false}, {{true, true, false}, 5, 3, false}, {{true}, 1, 2, true}};
    for (const auto& c : cases) {
        dialogs_.Answers = c.Answers;
        dialogs_.Questions.clear();
        int calls = 0;
        EXPECT_EQ(CalibrateChannelZero(context_, dialogs_, [&] { return ++calls > c.Failures; }),
                  c.Done);
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(dialogs_.Questions.size(), c.Calls - int(c.Done));
        EXPECT_TRUE(dialogs_.Questions.isEmpty() || dialogs_.Questions.back() == retry);
    }

    ASSERT_TRUE(SetOpen(false));  // no channels to read: nothing runs
    int calls = 0;
    EXPECT_FALSE(CalibrateChannelZero(context_, dialogs_, [&] { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace trelon::wizard::test
