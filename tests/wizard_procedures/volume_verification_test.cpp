// The verification by volume against the rig's model: a good channel passes with one
// accumulation copied to all columns and with three; an erring channel fails on its
// volume; a flowmeter whose volume never reads 0, a simulated flow of 0, a failed step and
// "стоп" each end the run as they should, always with the simulator stopped and the
// navigation given back.
#include <cmath>

#include "current_source.h"
#include "imr_map.h"
#include "rig_devices_fixture.h"
#include "scripted_dialogs.h"
#include "volume_verification.h"

namespace trelon::wizard::test {
namespace {

class VolumeVerificationOnRig : public RigDevices {
  protected:
    void SetUp() override {
        RigDevices::SetUp();
        clock_.SetExchangeMs(100);
        run_.Options().PlaceMetrolog = false;
        QObject::connect(&run_, &TVolumeVerification::ColumnStarted,
                         [&](int column) { flowSeconds_[size_t(std::max(column, 0))].clear(); });
        QObject::connect(&run_, &TVolumeVerification::FlowSampled,
                         [&](double seconds, double, double) {
                             flowSeconds_[size_t(run_.Display().Column)].push_back(seconds);
                         });
        QObject::connect(&run_, &TProcedure::NavigationChanged, [&](bool prev, bool next) {
            navigation_ = {prev, next};
        });
        QObject::connect(&run_, &TProcedure::PageRequested,
                         [&](TNextPage page) { pages_.push_back(page); });
    }
    void UseSlotCurrent() {
        ASSERT_TRUE(fz_.ReadSlots());
        ASSERT_EQ(context_.SelectCurrentSource(kInternalSlots), QString());
    }
    // What every end of a run leaves: the simulator at rest, Prev and Next given back, the
    // run neither busy nor running.
    void ExpectEnded() {
        EXPECT_EQ(rig_.Simulator().Flow(), 0);
        EXPECT_EQ(navigation_, std::make_pair(true, true));
        EXPECT_FALSE(run_.IsBusy());
        EXPECT_FALSE(run_.IsRunning());
    }
    bool Logged(const QString& line) const { return log_.Lines.contains(line); }

    TScriptedDialogs dialogs_;
    TVerificationRecords records_;
    TVolumeVerification run_{context_, records_, dialogs_};
    std::array<std::vector<double>, 3> flowSeconds_;
    std::pair<bool, bool> navigation_{false, false};
    std::vector<TNextPage> pages_;
};

TEST_F(VolumeVerificationOnRig, AGoodChannelPasses) {
    struct TCase {
        bool PlaceMetrolog;
        bool Current;
        int Channel;
        const char* Prompt;
    };
    const TCase cases[] = {
        {false, true, 0,
         "Старт поверки: Подключите канал 1 расходомера к ИМР,\rподключите токовый выход слота 1 "
         "ко входу ИПТ №1\rподключите импульсный выход ко входу УСИ №1."},
        {true, false, 3,
         "Старт поверки: Подключите канал 4 расходомера к ИМР.\r(токовый выход не задействован),"
         "\rподключите импульсный выход ко входу УСИ №1."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channel);
        if (c.Current) {
            UseSlotCurrent();
        } else {
            ASSERT_EQ(context_.SelectCurrentSource(kNoCurrent), QString());
        }
        run_.Options().PlaceMetrolog = c.PlaceMetrolog;
        ASSERT_TRUE(fz_.SetChannel(c.Channel) && fz_.ReadCurrentChannel());  // as the setup page
        dialogs_.TimedMessages.clear();
        pages_.clear();

        ASSERT_TRUE(run_.Start());
        ASSERT_TRUE(records_.Volume[size_t(c.Channel)]);
        const TVolumeRun& done = *records_.Volume[size_t(c.Channel)];
        EXPECT_TRUE(done.Passed);
        EXPECT_TRUE(run_.IsDone());
        EXPECT_EQ(run_.LastChannel(), c.Channel);
        EXPECT_EQ(done.Accumulations, c.PlaceMetrolog ? 3 : 1);
        EXPECT_EQ(done.CurrentUsed, c.Current);
        for (const TVolumeColumn& column : done.Columns) {
            EXPECT_LT(column.VolumeError.value_or(99), 0.8);
            EXPECT_LT(column.PulseError.value_or(99), 0.8);
            EXPECT_LT(column.FlowError.value_or(99), 0.8);
            EXPECT_GT(column.MeasuredVolume.value_or(0), 9.9);
            EXPECT_EQ(column.CurrentError.has_value(), c.Current);
            EXPECT_LT(column.CurrentError.value_or(0), 0.5);
            EXPECT_GT(column.Flow.Count(), 0);
        }
        // One accumulation fills all three columns alike; three are three.
        const auto& [first, second, third] = done.Columns;
        EXPECT_EQ(first.MeasuredVolume == second.MeasuredVolume &&
                      first.MeasuredVolume == third.MeasuredVolume &&
                      first.Samples.front().TimeMs == third.Samples.front().TimeMs,
                  !c.PlaceMetrolog);
        EXPECT_EQ(dialogs_.TimedMessages,
                  QStringList({QString::fromUtf8(c.Prompt),
                               QStringLiteral("Переход: Сейчас будет осуществлен переход\rк "
                                              "формированию отчета")}));
        EXPECT_EQ(pages_, std::vector<TNextPage>{TNextPage::Report});
        ExpectEnded();

        // Flow samples only while SZ < c < D - 2, from the first second after the
        // settling time to the last before D - 2.
        const int settle = run_.Settings().CountStepSZ, duration = first.DurationS;
        ASSERT_GT(duration, 140);  // 10 m3 at about 250 m3/h
        for (int k = 0; k < done.Accumulations; ++k) {
            const std::vector<double>& seconds = flowSeconds_[size_t(k)];
            ASSERT_FALSE(seconds.empty());
            EXPECT_EQ(int(seconds.size()), done.Columns[size_t(k)].Flow.Count());
            for (double s : seconds) {
                EXPECT_GT(int(s), settle);
                EXPECT_LT(int(s), duration - 2);
            }
            EXPECT_LT(seconds.front(), settle + 2);
            EXPECT_GE(seconds.back(), duration - 4);
        }
    }
}

TEST_F(VolumeVerificationOnRig, AChannelThatMeasuresTooMuchFails) {
    Command("fault fz fail 2");
    ASSERT_TRUE(fz_.SetChannel(1));
    ASSERT_TRUE(run_.Start());
    ASSERT_TRUE(records_.Volume[1]);
    const TVolumeRun& done = *records_.Volume[1];
    EXPECT_FALSE(done.Passed);
    EXPECT_GT(done.Columns[0].VolumeError.value_or(0), 0.8);
    EXPECT_GT(done.Columns[0].FlowError.value_or(0), 0.8);
    EXPECT_TRUE(run_.IsDone());  // done anyway: the wizard goes on to the report
    EXPECT_EQ(dialogs_.Messages,
              QStringList({QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой.")}));
    EXPECT_TRUE(Logged(QStringLiteral("Процесс остановлен. Погрешность выше допустимой.")));
    EXPECT_TRUE(pages_.empty());
    ExpectEnded();
}

// On a slow line one pass of reads spans more than the reads that follow the simulation's
// end, so the last pass may begin while the volume still grows; the volume and pulses kept
// are still those read after the end.
TEST_F(VolumeVerificationOnRig, ASlowLineStillKeepsTheVolumeReadAfterTheSimulationsEnd) {
    // A quick line, and exchanges of lengths that end the reads with a pass begun before the
    // simulation's end.
    for (int exchangeMs : {2500, 5750, 6500, 8000}) {
        SCOPED_TRACE(exchangeMs);
        clock_.SetExchangeMs(exchangeMs);
        ASSERT_TRUE(run_.Start());
        ASSERT_TRUE(records_.Volume[0]);
        const TVolumeColumn& column = records_.Volume[0]->Columns[0];
        EXPECT_LT(column.VolumeError.value_or(99), 0.8)
            << column.MeasuredVolume.value_or(0) << " of " << column.SimulatedVolume.value_or(0);
        EXPECT_LT(column.PulseError.value_or(99), 0.8);
        EXPECT_TRUE(records_.Volume[0]->Passed);
        ExpectEnded();
    }
}

// A busy machine takes the simulator's answer to START seconds late, so the wizard's clock
// lags the simulation: flows read after the simulation's end (0 on the rig) are not
// averaged, and a good channel passes.
TEST_F(VolumeVerificationOnRig, FlowsReadAfterTheSimulationsEndAreNotAveraged) {
    modbus_->DelayWriteAnswers(kSimulatorAddress, imr::kCalibrateCommand.Register, 4000);
    ASSERT_TRUE(run_.Start());
    ASSERT_TRUE(records_.Volume[0]);
    const TVolumeColumn& column = records_.Volume[0]->Columns[0];
    EXPECT_LT(column.FlowError.value_or(99), 0.8) << column.Flow.Mean().value_or(0);
    EXPECT_GT(column.Dropped, 0);
    EXPECT_TRUE(records_.Volume[0]->Passed);
    EXPECT_FALSE(
        log_.Lines.filter(QStringLiteral("не учтен: ИМР уже закончил имитацию")).isEmpty());
    ExpectEnded();
}

// A window that leaves fewer flows than a mean may be judged on: the column is not judged,
// the operator is told to repeat, and nothing is archived.
TEST_F(VolumeVerificationOnRig, TooFewFlowsInTheWindowAreNotJudged) {
    clock_.SetExchangeMs(300);
    run_.Settings().CountStepSZ = 140;  // of 145 s: the flows of two seconds
    EXPECT_FALSE(run_.Start());
    EXPECT_EQ(dialogs_.Messages,
              QStringList({QStringLiteral("Столбец 1: за время имитации получено слишком мало "
                                          "значений расхода, столбец не оценен.\rПовторите "
                                          "поверку по объему.")}));
    EXPECT_FALSE(records_.Volume[0]);
    ExpectEnded();
}

TEST_F(VolumeVerificationOnRig, AVolumeThatNeverReadsZeroEndsTheRunAfterTheBound) {
    Command("set fz zero 1 10");  // 10 m3/h at rest, above the cut-off: the volume grows
    const qint64 start = clock_.NowMs();
    EXPECT_FALSE(run_.Start());
    EXPECT_GE(clock_.NowMs() - start, TVolumeVerification::kZeroingBoundS * 1000);
    EXPECT_LT(clock_.NowMs() - start, (TVolumeVerification::kZeroingBoundS + 15) * 1000);
    EXPECT_EQ(dialogs_.Messages,
              QStringList({QStringLiteral(
                  "Объем расходомера не обнуляется.\rПроверьте расходомер и повторите поверку.")}));
    EXPECT_TRUE(Logged(QStringLiteral("Объем канала 1 не обнулился за 30 с")));
    EXPECT_FALSE(records_.Volume[0]);
    EXPECT_FALSE(run_.IsDone());
    ExpectEnded();
}

TEST_F(VolumeVerificationOnRig, ASimulatedFlowOfZeroFailsTheColumnWithoutADivision) {
    run_.Settings().Rashod = 0;  // the settings dialog has no range check
    ASSERT_TRUE(run_.Start());
    ASSERT_TRUE(records_.Volume[0]);
    const TVolumeColumn& column = records_.Volume[0]->Columns[0];
    EXPECT_FALSE(records_.Volume[0]->Passed);
    EXPECT_EQ(column.Simulated, 0.0);
    EXPECT_FALSE(column.FlowError);
    EXPECT_FALSE(column.VolumeError);
    EXPECT_TRUE(Logged(
        QStringLiteral("Столбец 1: Имитируемый расход 0: погрешность расхода не вычислена")));
    EXPECT_TRUE(
        Logged(QStringLiteral("Столбец 1: Имитируемый объем 0: погрешность объема не вычислена")));
    EXPECT_EQ(dialogs_.Messages,
              QStringList({QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой.")}));
    ExpectEnded();
}

TEST_F(VolumeVerificationOnRig, StopInTheMiddleOfTheAccumulationEndsTheRun) {
    QObject::connect(&run_, &TVolumeVerification::FlowSampled, [&](double seconds, double, double) {
        if (seconds > 40) run_.Stop();
    });
    EXPECT_FALSE(run_.Start());
    EXPECT_TRUE(Logged(QStringLiteral("... прервано пользователем...")));
    EXPECT_LT(flowSeconds_[0].back(), 42);
    EXPECT_FALSE(records_.Volume[0]);
    EXPECT_FALSE(run_.IsDone());
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
    ExpectEnded();
}

TEST_F(VolumeVerificationOnRig, AFailedStepEndsTheRunWithNothingArchived) {
    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
        const char* Logged;
    };
    const TCase cases[] = {
        {"no verification mode", [&] { Command("fault fz no-verification"); },
         "Ожидание перевода режима прибора в \"поверка\""},
        {"the operator stops the start message", [&] { dialogs_.TimedAnswers = {false}; },
         "...прервано..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Spoil();
        EXPECT_FALSE(run_.Start());
        EXPECT_TRUE(Logged(QString::fromUtf8(c.Logged)));
        EXPECT_FALSE(records_.Volume[0]);
        ExpectEnded();
        Command("clear all");
    }
}

}  // namespace
}  // namespace trelon::wizard::test
