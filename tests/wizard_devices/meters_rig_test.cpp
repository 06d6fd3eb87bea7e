// The current meter and the pulse counter against the rig's model: their readings follow
// the simulated flow, a periodic reading never outlives the binding that started it, and
// the pulse counter's resets and input switches reach the device.
#include <functional>

#include "rig_devices_fixture.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;
constexpr rig::TArea kHolding = rig::TArea::Holding;

TEST_F(RigDevices, TheMetersFollowTheSimulatedFlow) {
    ASSERT_TRUE(imr_.SimulateFlow(13));
    ASSERT_TRUE(fz_.ReadFlow(0));
    const double flow = fz_.Values().Flow;

    // Channel 1 measures the flowmeter's current slot 1: 4..20 mA over 0..300 m3/h.
    ASSERT_TRUE(ipt_.ReadCurrents());
    EXPECT_EQ(ipt_.SelectedChannel(), 1);
    EXPECT_NEAR(ipt_.SelectedCurrent(), 4 + 16 * flow / 300, 0.01);
    EXPECT_EQ(ipt_.ActivityStep(), 1);

    // Input 1 counts the main pulse output: 1000 pulses per m3.
    ASSERT_TRUE(usi_.ResetPulses());
    EXPECT_EQ(usi_.SelectedCount(), 0);
    clock_.Sleep(60 * 1000);
    ASSERT_TRUE(usi_.ReadPulses());
    const double expected = flow * 1000 / 3600 * 60;
    EXPECT_NEAR(usi_.SelectedCount(), expected, expected * 0.01);

    // A failed reading changes nothing.
    Command("fault ipt exception 4");
    const std::array<double, kMeterChannels> currents = ipt_.Currents();
    EXPECT_FALSE(ipt_.ReadCurrents());
    EXPECT_EQ(ipt_.Currents(), currents);
    EXPECT_EQ(ipt_.ActivityStep(), 1);
    EXPECT_TRUE(log_.Lines.contains(QStringLiteral("Не считать значения токов с ИПТ")));
}

TEST_F(RigDevices, TheCurrentMeterStartsReadingWithoutWaiting) {
    bool read = false;
    QObject::connect(&ipt_, &TMeter::ValuesRead, [&] { read = true; });
    ASSERT_TRUE(ipt_.StartReading());
    EXPECT_FALSE(read);
    EXPECT_TRUE(WaitUntil([&] { return read; }));
    EXPECT_GT(ipt_.Currents()[0], 3.9);  // slot 1 drives at least 4 mA
}

TEST_F(RigDevices, APeriodicReadingEndsWithItsBinding) {
    struct TCase {
        TMeter& Meter;
        std::function<bool()> Start;
        const char* Periodic;
        int Address;
    };
    const TCase cases[] = {
        {ipt_, [&] { return ipt_.StartReading(); }, "Измеренные токи ИПТ (период.)",
         kCurrentMeterAddress},
        {usi_, [&] { return usi_.StartReading(); }, "Измеренные импульсы УСИ",
         kPulseCounterAddress},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Periodic);
        auto started = [&] {
            return c.Start() ? QidsNamed(QString::fromUtf8(c.Periodic)).back() : -1;
        };
        int qid = started();
        ASSERT_TRUE(c.Meter.StopReading());
        EXPECT_EQ(modbus_->Freed().back(), qid);
        // Bound to another device, and to none.
        qid = started();
        c.Meter.Bind(&port_, kFlowmeterAddress);
        EXPECT_EQ(modbus_->Freed().back(), qid);
        c.Meter.Bind(&port_, c.Address);
        qid = started();
        c.Meter.Unbind();
        EXPECT_EQ(modbus_->Freed().back(), qid);
        c.Meter.Bind(&port_, c.Address);
    }
}

TEST_F(RigDevices, TheInputsOfThePulseCounterSwitchAndReset) {
    ASSERT_TRUE(usi_.StartReading());
    // Its input states came before the first counts; the rig's inputs start active.
    EXPECT_EQ(usi_.Passive(), (std::array<bool, kMeterChannels>{}));
    ASSERT_TRUE(usi_.ToggleInput(3));
    EXPECT_TRUE(rig_.PulseCounter().Passive(2));
    EXPECT_TRUE(WaitUntil([&] { return usi_.Passive()[2]; }));

    // The page's reset of input 2 and the procedures' reset of all share one QID, named by
    // the first.
    ASSERT_TRUE(usi_.ResetInput(2));
    EXPECT_EQ(rig_.PulseCounter().Bank().Word(kHolding, 3), 2);
    ASSERT_TRUE(WaitUntil(
        [&] { return log_.Lines.contains(QStringLiteral("5:Сброс накопленых импульсов: Ок")); }));
    ASSERT_TRUE(usi_.ResetPulses());
    EXPECT_EQ(rig_.PulseCounter().Bank().Word(kHolding, 3), 5);
    EXPECT_EQ(QidsNamed(QStringLiteral("Сброс накопленых импульсов")).size(), 1u);
    EXPECT_TRUE(QidsNamed(QStringLiteral("Сброс накопленных импульсов")).empty());
}

TEST_F(RigDevices, AFailedResetOfThePulsesReadsNothing) {
    Command("fault usi exception 4 fn 6 reg 3");
    bool read = false;
    QObject::connect(&usi_, &TMeter::ValuesRead, [&] { read = true; });
    const int sent = modbus_->Sent();
    EXPECT_FALSE(usi_.ResetPulses());
    EXPECT_EQ(modbus_->Sent(), sent + 1);  // the reset alone
    EXPECT_FALSE(read);
}

}  // namespace
}  // namespace trelon::wizard::test
