// The wizard's devices against the rig simulator through the real server, bound to the port
// link and the addresses the link setup page's search found: the flowmeter's identity and
// clock, its modes on a device clock as fast as the rig's, its channel, the simulator's
// calibration and a simulated flow that the flowmeter and the meters follow, and each
// fault of the rig ending its operation with the operator's line.
#include <gtest/gtest.h>

#include <QObject>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modbus_codes.h"
#include "rig_devices_server.h"
#include "rig_identity.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

// The rig's clock and the devices' run ten times as fast as the wall clock: the waits of
// seconds shrink, while an exchange on the line stays short beside them even when slow.
constexpr double kTimeScale = 10;
constexpr double kFlow = 13;              // m3/h
constexpr double kFlowTolerance = 0.008;  // of the flow verification
constexpr double kZeroFlow = 0.1;         // a channel without flow: its zero offset, m3/h

class RigDevicesOnServer : public RigServerDevices {
  protected:
    RigDevicesOnServer() : RigServerDevices(kTimeScale) {}
};

TEST_F(RigDevicesOnServer, TheFlowmeterTellsItsIdentityAndClock) {
    QStringList clockTexts;
    QObject::connect(&fz_, &TFlowmeter::DeviceClockRead,
                     [&](const QString& text) { clockTexts << text; });
    const double before = RigNow();
    ASSERT_TRUE(fz_.ReadDeviceInfo());
    ASSERT_TRUE(WaitUntil([&] { return !clockTexts.isEmpty(); }));  // asked without waiting
    const double after = RigNow();
    const TFlowmeterValues& v = fz_.Values();
    ExpectRigFlowmeterIdentity(v);
    // The rig's clock started at the computer's time and counts the seconds of its time.
    EXPECT_GE(v.DeviceClock, clockStart_ + quint32(std::floor(before)));
    EXPECT_LE(v.DeviceClock, clockStart_ + quint32(std::floor(after)));
    EXPECT_EQ(clockTexts, QStringList{fz::DeviceClockText(v.DeviceClock)});

    // A serial number of both words goes there and back.
    std::vector<std::pair<bool, int>> written;
    QObject::connect(&fz_, &TFlowmeter::SerialWritten,
                     [&](bool secondary, int result) { written.emplace_back(secondary, result); });
    ASSERT_TRUE(fz_.WritePrimarySerial(2000123));
    EXPECT_EQ(written, (std::vector<std::pair<bool, int>>{{false, mbcOK}}));
    EXPECT_EQ(fz_.Values().PrimarySerial, 2000123u);
}

TEST_F(RigDevicesOnServer, TheFlowmeterChangesModeInTheRigsTime) {
    std::vector<int> modes;
    QObject::connect(&fz_, &TFlowmeter::ShowMode, [&](int mode) { modes.push_back(mode); });
    const qint64 start = clock_.NowMs();
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    // The rig takes 3 s of its time, as many of the devices' clock (which steps by a
    // millisecond of the wall clock).
    EXPECT_GE(clock_.NowMs() - start, 3000 - kTimeScale);
    EXPECT_EQ(modes.back(), fz::fmVerification);

    ASSERT_TRUE(fz_.WriteMode(false));
    ASSERT_TRUE(fz_.WaitForMode(false));
    EXPECT_EQ(modes.back(), fz::fmWorking);
    EXPECT_EQ(log_.Lines, QStringList({
                              QStringLiteral("Ожидание перевода режима прибора в \"поверка\""),
                              QStringLiteral("Прибор в \"поверке\""),
                              QStringLiteral("Ожидание перевода режима прибора в \"рабочий\""),
                              QStringLiteral("Прибор в \"рабочем режиме\""),
                          }));
}

TEST_F(RigDevicesOnServer, TheFlowPassesOnTheChannelSwitchedTo) {
    std::vector<int> shown;
    QObject::connect(&fz_, &TFlowmeter::ShowChannel,
                     [&](int channel) { shown.push_back(channel); });
    ASSERT_TRUE(fz_.SetChannel(2));
    EXPECT_EQ(log_.Lines, QStringList{QStringLiteral("Смена канала :3")});
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    EXPECT_EQ(shown, std::vector<int>{2});

    // The simulator feeds the flowmeter's current channel.
    ASSERT_TRUE(imr_.SimulateFlow(kFlow));
    const double simulated = imr_.Values().SimulatedFlow;
    ASSERT_TRUE(fz_.ReadFlow(2));
    EXPECT_NEAR(fz_.Values().Flow, simulated, simulated * kFlowTolerance);
    ASSERT_TRUE(fz_.ReadFlow(0));
    EXPECT_LT(std::abs(fz_.Values().Flow), kZeroFlow);
}

TEST_F(RigDevicesOnServer, TheFlowmeterAndTheMetersFollowTheSimulatedFlow) {
    QStringList circulations;
    QObject::connect(&imr_, &TFlowSimulator::CirculationsText,
                     [&](const QString& text) { circulations << text; });
    ASSERT_TRUE(imr_.SimulateFlow(kFlow));
    // The rig's delay and autocirculations, found through the server.
    const TFlowSimulatorValues& v = imr_.Values();
    EXPECT_TRUE(v.Calibrated);
    EXPECT_NEAR(v.Delay, 620, v.Step / 10);
    EXPECT_EQ(v.Circulations, 780);
    EXPECT_EQ(circulations.back(), QStringLiteral("779"));
    EXPECT_NEAR(v.SimulatedFlow, kFlow, kFlow * 0.05);  // the pulses' steps are that coarse

    ASSERT_TRUE(fz_.ReadFlow(0));
    const double flow = fz_.Values().Flow;
    EXPECT_NEAR(flow, v.SimulatedFlow, v.SimulatedFlow * kFlowTolerance);

    // Channel 1 measures the flowmeter's current slot 1: 4..20 mA over 0..300 m3/h.
    ASSERT_TRUE(ipt_.ReadCurrents());
    EXPECT_NEAR(ipt_.SelectedCurrent(), 4 + 16 * flow / 300, 0.01);

    // Input 1 counts the main pulse output, 1000 pulses per m3, in the rig's time: the
    // count lies between what the shortest and the longest time since the reset give.
    const double reset = RigNow();
    ASSERT_TRUE(usi_.ResetPulses());
    const double resetDone = RigNow();
    clock_.Sleep(20 * 1000);
    const double read = RigNow();
    ASSERT_TRUE(usi_.ReadPulses());
    const double readDone = RigNow();
    const double perSecond = flow * 1000 / 3600;
    EXPECT_GE(usi_.SelectedCount(), std::floor(perSecond * 0.99 * (read - resetDone)));
    EXPECT_LE(usi_.SelectedCount(), std::ceil(perSecond * 1.01 * (readDone - reset)));
}

// A fault of the rig, the operation it spoils and the line that operation ends with.
struct TFaultCase {
    const char* Fault;
    std::function<bool(TVerificationContext&)> Operation;
    const char* Line;
    friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Fault; }
};

class RigFaultsOnServer : public RigDevicesOnServer,
                          public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(RigFaultsOnServer, EndTheOperationWithItsLine) {
    const TFaultCase& c = GetParam();
    Command(c.Fault);
    EXPECT_FALSE(c.Operation(context_));
    EXPECT_TRUE(log_.Lines.contains(QString::fromUtf8(c.Line)))
        << log_.Lines.join(u'\n').toStdString();
    // No simulation started: the flowmeter's channel shows no flow.
    ASSERT_TRUE(fz_.ReadFlow(0));
    EXPECT_LT(std::abs(fz_.Values().Flow), kZeroFlow);
}

const auto simulateFlow = [](TVerificationContext& c) { return c.Simulator().SimulateFlow(kFlow); };

INSTANTIATE_TEST_SUITE_P(
    Rig, RigFaultsOnServer,
    ::testing::Values(
        TFaultCase{"fault imr stuck 5",
                   [](TVerificationContext& c) { return c.Simulator().CalibrateImr(); },
                   "Ошибка чтения статуса ИМР"},
        TFaultCase{"fault imr quartz-zero", simulateFlow, "Калибровка ИМР: частота кварца 0"},
        TFaultCase{"fault imr circulations 699", simulateFlow,
                   "Число автоциркуляций какое-то не такое (700..850):699"},
        TFaultCase{"fault imr circulations 851", simulateFlow,
                   "Число автоциркуляций какое-то не такое (700..850):851"},
        TFaultCase{"fault fz no-verification",
                   [](TVerificationContext& c) {
                       return c.Flowmeter().WriteMode(true) && c.Flowmeter().WaitForMode(true);
                   },
                   "... досрочное завершение ожидания перевода..."}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) {
        std::string name = std::string(info.param.Fault).substr(std::strlen("fault "));
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace trelon::wizard::test
