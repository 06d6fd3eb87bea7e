// The verification procedures against the rig simulator through the real server, without a
// window of their own: a good channel passes the current-output calibration, the zero
// calibration and the verifications by flow rate and by volume beside a failing channel,
// which fails its flow verdict; a slot whose DAC errs is not calibrated; Stop in the middle
// of a point and a simulator that falls silent end the run with navigation given back and
// nothing more written to the flowmeter.
#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "current_calibration.h"
#include "current_source.h"
#include "flow_point.h"
#include "flow_verification.h"
#include "link_codes.h"
#include "log_frame.h"
#include "modbus_codes.h"
#include "records.h"
#include "rig_devices_server.h"
#include "scripted_dialogs.h"
#include "volume_verification.h"
#include "zero_calibration.h"

namespace trelon::wizard::test {
namespace {

// The rig and the devices' clock run twenty times as fast as the wall clock. The line does
// not: an exchange of about 120 ms takes more than 2 s of rig time, so the short points
// below measure for 30 s and the accumulation lasts about 90 s, to average several samples
// also when a loaded machine slows the exchanges down. (The calibration's 10 s points and
// the zero calibration's last 10 s keep the value of a few exchanges.)
constexpr double kTimeScale = 20;
constexpr TFlowSettings kShortPoints{13.0, 30.0, 130.0, 10, 30};
constexpr TVolumeSettings kShortVolume{250.0, 6.0, 10};
constexpr double kVolumeTolerance = 0.8;  // %
constexpr int kIdle = 0;                  // the simulator's state at rest

const QString kFailedMessage = QStringLiteral("Процесс остановлен.\rПогрешность выше допустимой.");

class ProceduresOnServer : public RigServerDevices {
  protected:
    ProceduresOnServer() : RigServerDevices(kTimeScale) {}

    void SetUp() override {
        RigServerDevices::SetUp();
        if (HasFatalFailure()) return;
        flow_.SetSettings(kShortPoints);
        flow_.Options().ReportFolder = dir_.path() + u'/';
        flow_.Options().SettingsFile = dir_.filePath(QStringLiteral("ZRT.ini"));  // no flow log
        volume_.Settings() = kShortVolume;
        volume_.Options().PlaceMetrolog = false;  // one accumulation for the three columns
        for (TProcedure* run :
             std::array<TProcedure*, 4>{&calibration_, &zero_, &flow_, &volume_}) {
            QObject::connect(run, &TProcedure::NavigationChanged, run,
                             [this](bool prev, bool next) {
                                 navigation_ = {prev, next};
                             });
            QObject::connect(run, &TProcedure::PageRequested, run,
                             [this](TNextPage page) { pages_.push_back(page); });
        }
        // The link's lines of the window's log, one for every answer: "1:Расход: ...".
        window_->Form().Params().FullLog = true;
        QObject::connect(window_->Form().LogPage(), &TLogFrm::LogAdded, window_->Form().LogPage(),
                         [this](const QString& line) { linkLines_ << line; });
    }

    void UseSlotCurrent() {
        ASSERT_TRUE(fz_.ReadSlots());
        ASSERT_EQ(context_.SelectCurrentSource(kInternalSlots), QString());
    }
    // The channel's zero offset in the flowmeter, read through the server.
    double ZeroOffset(int channel) {
        EXPECT_TRUE(fz_.ReadZeroOffsets());
        return fz_.Values().ZeroOffsets[size_t(channel)];
    }
    int SimulatorState() {
        EXPECT_TRUE(imr_.ReadImrStatus());
        return imr_.Values().State;
    }
    // Runs fn once, at the first flow the flow verification shows during point `number`.
    void AtFlowPoint(int number, std::function<void()> fn) {
        auto fired = std::make_shared<bool>(false);
        QObject::connect(&flow_, &TFlowVerification::FlowShown, &flow_,
                         [this, number, fired, fn = std::move(fn)](qint64, double) {
                             if (*fired || flow_.CurrentPoint() != number) return;
                             *fired = true;
                             fn();
                         });
    }
    // The simulator falls silent; from now on the flowmeter refuses every write, so that a
    // write tried after the failure leaves its refusal in the log.
    void SilenceTheSimulator() {
        Command("fault imr silent");
        Command("fault fz exception 4 fn 6");
        Command("fault fz exception 4 fn 16");
        silenced_ = linkLines_.size();
    }
    QStringList WritesAfterSilence() const {
        if (silenced_ < 0) return {QStringLiteral("never silenced")};
        QStringList refused;
        for (const QString& line : FlowmeterLines(silenced_))
            if (line.endsWith(ResultText(mbcSDF))) refused << line;
        return refused;
    }
    // The window's lines of the flowmeter (address 1) from `from` on.
    QStringList FlowmeterLines(qsizetype from) const {
        QStringList lines;
        for (qsizetype k = from; k < linkLines_.size(); ++k)
            if (linkLines_[k].startsWith(QStringLiteral("1:"))) lines << linkLines_[k];
        return lines;
    }
    bool Logged(const QString& line) const { return log_.Lines.contains(line); }

    TScriptedDialogs dialogs_;
    TVerificationRecords records_;
    TCurrentCalibrationRun calibration_{context_, records_, dialogs_};
    TZeroCalibrationRun zero_{context_, records_, dialogs_};
    TFlowVerification flow_{context_, records_, dialogs_};
    TVolumeVerification volume_{context_, records_, dialogs_};
    std::pair<bool, bool> navigation_{false, false};
    std::vector<TNextPage> pages_;
    QStringList linkLines_;
    qsizetype silenced_ = -1;
};

TEST_F(ProceduresOnServer, AGoodChannelPassesTheCalibrationsAndBothVerifications) {
    Command("fault fz fail 2");  // the other channel's fault spoils nothing of channel 1
    // Slot 1's current output, calibrated in working mode: its four measured currents
    // written and read back.
    ASSERT_TRUE(calibration_.ReadSlotInfo());
    ASSERT_EQ(calibration_.CurrentSlot(), 1);
    EXPECT_TRUE(calibration_.RunAuto());
    const std::optional<TCurrentCalibration>& calibration = records_.Calibrations[0];
    ASSERT_TRUE(calibration);
    EXPECT_TRUE(calibration->Plausible);
    EXPECT_TRUE(calibration->Written);
    ASSERT_TRUE(fz_.ReadCalibCurrents());
    for (int point = 0; point < 4; ++point) {
        // The slot's own error (0.1 % + 0.004 mA) as the meter (0.02 %) sees it.
        const double nominal = kCalibrationPoints[size_t(point)];
        ASSERT_TRUE(calibration->Measured[size_t(point)]) << point;
        EXPECT_NEAR(*calibration->Measured[size_t(point)], (nominal * 1.001 + 0.004) * 1.0002,
                    1e-4);
        EXPECT_NEAR(fz_.Values().CalibCurrents[size_t(2 * point)],
                    *calibration->Measured[size_t(point)], 1e-5);
    }
    EXPECT_TRUE(calibration_.IsDone());
    EXPECT_EQ(navigation_, std::make_pair(true, true));

    // The zero calibration of channel 1 (0.03 m3/h and 0.12 % too much): written, read back.
    EXPECT_TRUE(zero_.RunAuto());
    const TZeroCalibration& zero = zero_.Record();
    EXPECT_TRUE(zero.Passed);
    ASSERT_TRUE(zero.Offset && zero.OffsetRead);
    EXPECT_NEAR(*zero.Offset, -(0.03 + 13 * 0.0012 + 0.03 + 30 * 0.0012) / 2, 0.003);
    EXPECT_NEAR(*zero.OffsetRead, *zero.Offset, 1e-6);
    EXPECT_NEAR(ZeroOffset(0), *zero.Offset, 1e-6);
    EXPECT_EQ(SimulatorState(), kIdle);

    // The verification by flow rate with the calibrated slot's current.
    UseSlotCurrent();
    ASSERT_TRUE(flow_.Run());
    ASSERT_TRUE(records_.Flow[0]);
    const TFlowRun& flow = *records_.Flow[0];
    EXPECT_TRUE(flow.Passed);
    EXPECT_TRUE(flow.CurrentUsed);
    for (const TFlowPoint& point : flow.Points) {
        SCOPED_TRACE(point.Point);
        EXPECT_GT(point.Flow.Count(), 0);
        EXPECT_LT(PointFlowError(point).value_or(99), kFlowTolerance);
        EXPECT_LT(PointCurrentError(point).value_or(99), kCurrentTolerance);
    }
    // t of the first two points replaces the zero calibration's offset: written as -t.
    EXPECT_NEAR(flow.ZeroOffset, 0.0524, 0.003);
    ASSERT_TRUE(flow.ZeroOffsetRead);
    EXPECT_NEAR(*flow.ZeroOffsetRead, -flow.ZeroOffset, 1e-6);
    EXPECT_NEAR(ZeroOffset(0), -flow.ZeroOffset, 1e-6);
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_EQ(pages_, std::vector<TNextPage>{TNextPage::VolumeVerification});
    EXPECT_EQ(SimulatorState(), kIdle);

    // The verification by volume: one accumulation of 4 m3.
    ASSERT_TRUE(volume_.Start());
    ASSERT_TRUE(records_.Volume[0]);
    const TVolumeRun& volume = *records_.Volume[0];
    EXPECT_TRUE(volume.Passed);
    const TVolumeColumn& column = volume.Columns[0];
    EXPECT_GT(column.Flow.Count(), 0);
    // The volume simulated at the simulator's true flow, near what was asked for.
    EXPECT_NEAR(column.SimulatedVolume.value_or(0), kShortVolume.Objem, kShortVolume.Objem * 0.05);
    EXPECT_NEAR(column.MeasuredVolume.value_or(0), column.SimulatedVolume.value_or(0),
                kShortVolume.Objem * 0.01);
    EXPECT_LT(column.VolumeError.value_or(99), kVolumeTolerance);
    EXPECT_LT(column.PulseError.value_or(99), kVolumeTolerance);
    EXPECT_LT(column.FlowError.value_or(99), kVolumeTolerance);
    EXPECT_LT(column.CurrentError.value_or(99), kCurrentTolerance);
    EXPECT_EQ(pages_, (std::vector<TNextPage>{TNextPage::VolumeVerification, TNextPage::Report}));
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_EQ(SimulatorState(), kIdle);
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

// Channel 1 passes beside it: see the good channel above.
TEST_F(ProceduresOnServer, AFailingChannelFailsItsFlowVerdict) {
    Command("fault fz fail 2");
    ASSERT_TRUE(fz_.SetChannel(1) && fz_.ReadCurrentChannel());  // as the setup page
    ASSERT_TRUE(flow_.Run());
    ASSERT_TRUE(records_.Flow[1]);
    const TFlowRun& failed = *records_.Flow[1];
    EXPECT_FALSE(failed.Passed);
    const TFlowPoint& third = failed.Points[2];
    EXPECT_GT(third.MeanError.value_or(0), kFlowTolerance);
    EXPECT_GT(third.MaximumError.value_or(0), kFlowTolerance);
    EXPECT_GT(third.MinimumError.value_or(0), kFlowTolerance);
    EXPECT_EQ(dialogs_.Messages, QStringList{kFailedMessage});
    EXPECT_TRUE(Logged(QStringLiteral("Процесс остановлен. Погрешность выше допустимой.")));
    EXPECT_TRUE(pages_.empty());
    EXPECT_EQ(navigation_, std::make_pair(true, true));  // done: the operator goes on
    EXPECT_EQ(SimulatorState(), kIdle);
}

TEST_F(ProceduresOnServer, ASlotWhoseDacErrsByOnePercentIsNotCalibrated) {
    Command("set fz dac 1 1 0");
    ASSERT_TRUE(calibration_.ReadSlotInfo());
    ASSERT_TRUE(fz_.ReadCalibCurrents());
    const auto before = fz_.Values().CalibCurrents;
    const qsizetype from = linkLines_.size();

    EXPECT_FALSE(calibration_.RunAuto());
    ASSERT_TRUE(records_.Calibrations[0]);
    EXPECT_FALSE(records_.Calibrations[0]->Plausible);
    EXPECT_FALSE(records_.Calibrations[0]->Written);
    EXPECT_NEAR(records_.Calibrations[0]->Measured[1].value_or(0), 4 * 1.01 * 1.0002, 1e-3);
    EXPECT_TRUE(Logged(QStringLiteral("что-то значения токов подозрительные... >0.8%")));
    // The slot's calibration started and stopped, and no calibration current written.
    EXPECT_EQ(
        FlowmeterLines(from).filter(QStringLiteral("калибровк")),
        (QStringList{QStringLiteral("1:Старт калибровки токового слота: ") + ResultText(mbcOK),
                     QStringLiteral("1:Стоп калибровки: ") + ResultText(mbcOK)}));
    EXPECT_TRUE(FlowmeterLines(from).filter(QStringLiteral("откалиброванного тока")).isEmpty());
    ASSERT_TRUE(fz_.ReadCalibCurrents());
    EXPECT_EQ(fz_.Values().CalibCurrents, before);
    EXPECT_FALSE(calibration_.IsDone());
    EXPECT_EQ(navigation_, std::make_pair(true, false));
}

TEST_F(ProceduresOnServer, StopInTheMiddleOfAPointEndsTheRunWithTheSimulatorStopped) {
    {
        SCOPED_TRACE("verification by flow rate");
        AtFlowPoint(1, [this] { flow_.Stop(); });
        EXPECT_FALSE(flow_.Run());
        EXPECT_EQ(flow_.CurrentPoint(), 1);
        EXPECT_TRUE(Logged(QStringLiteral("... прервано пользователем...")));
        EXPECT_FALSE(records_.Flow[0]);
        EXPECT_FALSE(flow_.IsDone());  // at a metrologist's workplace an abort is not done
        EXPECT_FALSE(flow_.IsBusy());
        EXPECT_EQ(navigation_, std::make_pair(true, false));
        EXPECT_EQ(SimulatorState(), kIdle);
    }
    {
        SCOPED_TRACE("verification by volume");
        log_.Lines.clear();
        navigation_ = {false, false};
        QObject::connect(&volume_, &TVolumeVerification::FlowSampled, &volume_,
                         [this](double, double, double) { volume_.Stop(); });
        EXPECT_FALSE(volume_.Start());
        EXPECT_TRUE(Logged(QStringLiteral("... прервано пользователем...")));
        EXPECT_FALSE(records_.Volume[0]);
        EXPECT_FALSE(volume_.IsDone());
        EXPECT_FALSE(volume_.IsBusy());
        EXPECT_EQ(navigation_, std::make_pair(true, true));
        EXPECT_EQ(SimulatorState(), kIdle);
    }
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

// The simulator falls silent in the middle of a point: the run ends at the point's end
// with navigation given back, nothing judged or archived, and nothing more written.
TEST_F(ProceduresOnServer, ASimulatorFallingSilentEndsTheFlowVerification) {
    AtFlowPoint(2, [this] { SilenceTheSimulator(); });
    EXPECT_FALSE(flow_.Run());
    EXPECT_TRUE(Logged(QStringLiteral("ИМР не имитирует расход")));
    EXPECT_FALSE(records_.Flow[0]);
    EXPECT_FALSE(flow_.IsBusy());
    EXPECT_EQ(navigation_, std::make_pair(true, false));
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
    EXPECT_EQ(WritesAfterSilence(), QStringList{});  // the zero offset above all

    // Once it answers again it can be stopped.
    Command("clear imr");
    EXPECT_TRUE(imr_.StopSimulation());
    EXPECT_EQ(SimulatorState(), kIdle);
}

// At a metrologist's workplace a next accumulation would restart the flowmeter's volume.
TEST_F(ProceduresOnServer, ASimulatorFallingSilentEndsTheVolumeVerification) {
    volume_.Options().PlaceMetrolog = true;
    QObject::connect(&volume_, &TVolumeVerification::FlowSampled, &volume_,
                     [this](double, double, double) {
                         if (silenced_ < 0) SilenceTheSimulator();
                     });
    EXPECT_FALSE(volume_.Start());
    EXPECT_TRUE(Logged(QStringLiteral("Не удалось считать время имитации")));
    EXPECT_FALSE(records_.Volume[0]);
    EXPECT_FALSE(volume_.IsDone());
    EXPECT_FALSE(volume_.IsBusy());
    EXPECT_EQ(navigation_, std::make_pair(true, true));
    EXPECT_TRUE(pages_.empty());
    EXPECT_EQ(dialogs_.Messages, QStringList{});
    EXPECT_EQ(WritesAfterSilence(), QStringList{});
}

}  // namespace
}  // namespace trelon::wizard::test
