// The flowmeter's register map against the rig's model, through the port link and an
// in-process link that frames each request with the server's code: identity and model, the
// mode changed and back, the channel, flow and volume of a channel, parameter writes, codes
// out of range, a closed link, and the log lines of failures.
#include <gtest/gtest.h>

#include <functional>

#include "flowmeter_rig.h"
#include "local_dates.h"
#include "rig_identity.h"

namespace trelon::wizard::test {
namespace {

using namespace fz;
constexpr rig::TArea kHolding = rig::TArea::Holding;

class FlowmeterOnRig : public TBoundFlowmeterTest {
  protected:
    // Hides the base's bool SetOpen so that each open or close in these tests asserts that the
    // port link followed.
    void SetOpen(bool open) { ASSERT_TRUE(TFlowmeterRig::SetOpen(open)); }
    // Rig console commands must answer with empty error text; on failure the offending command
    // line is printed with the assertion.
    void Command(const std::string& line) { ASSERT_EQ(TFlowmeterRig::Command(line), "") << line; }
};

TEST_F(FlowmeterOnRig, ReadsItsIdentityAndWritesASerialNumber) {
    QStringList clock;
    // Collects each device clock text emitted while the identity is read, so the test can compare
    // it with the rig's clock at 0.
    QObject::connect(&fz_, &TFlowmeter::DeviceClockRead, [&](const QString& t) { clock << t; });
    ASSERT_TRUE(fz_.ReadDeviceInfo());
    const TFlowmeterValues& v = fz_.Values();
    ExpectRigFlowmeterIdentity(v);
    // The rig's clock stands at 0: midnight of 1 January 1970 of local time.
    EXPECT_EQ(clock, QStringList{SystemDateTimeText(QDateTime(QDate(1970, 1, 1), QTime(0, 0)))});
    EXPECT_TRUE(log_.Lines.contains(QStringLiteral("1:Количество каналов: Ок")));
    EXPECT_FALSE(log_.Lines.contains(QStringLiteral("1:Количество лучей: Ок")));  // not logged

    std::vector<std::pair<bool, int>> written;
    QObject::connect(&fz_, &TFlowmeter::SerialWritten,
                     [&](bool secondary, int result) { written.emplace_back(secondary, result); });
    // Writing the secondary serial emits SerialWritten(true, mbcOK), leaves 777 as a 32-bit value
    // at holding 0x8006 in the rig, and is read back into Values.
    ASSERT_TRUE(fz_.WriteSecondarySerial(777));
    EXPECT_EQ(written, (std::vector<std::pair<bool, int>>{{true, mbcOK}}));
    EXPECT_EQ(rig_.Flowmeter().Bank().U32(kHolding, 0x8006), 777u);
    EXPECT_EQ(fz_.Values().SecondarySerial, 777u);  // read back
}

TEST_F(FlowmeterOnRig, GoesToVerificationAndBackToWorkingMode) {
    std::vector<int> modes, channels;
    QObject::connect(&fz_, &TFlowmeter::ShowMode, [&](int mode) { modes.push_back(mode); });
    QObject::connect(&fz_, &TFlowmeter::ShowChannel, [&](int ch) { channels.push_back(ch); });
    // Channel indexes are 0-based here, and the log counts from 1: SetChannel(2) logs "Смена
    // канала :3" and SetChannel(0) logs ":1".
    ASSERT_TRUE(fz_.SetChannel(2));
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    EXPECT_EQ(channels, std::vector<int>{2});
    ASSERT_TRUE(fz_.ReadMode());
    EXPECT_EQ(modes, std::vector<int>{fmWorking});

    // WriteMode only sends the request; WaitForMode then polls until the rig reports verification,
    // emitting ShowMode for each state it sees.
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    EXPECT_TRUE(rig_.Flowmeter().InVerification());
    // The rig takes 3 s: the wait saw the request pending, then the mode.
    EXPECT_EQ(modes[1], fmWorkingToVerification);
    EXPECT_EQ(modes.back(), fmVerification);
    // The test clock advances only through the waits, so staying under 10 s shows the wait ended
    // soon after the rig's 3 s change.
    EXPECT_LT(clock_.NowMs(), 10000);

    // Working mode remembers the channel of that moment...
    ASSERT_TRUE(fz_.WriteMode(false));
    // Switching to working mode records the current channel, 2, in RestoreChannel; this is what
    // verification sets again later.
    EXPECT_EQ(fz_.Values().RestoreChannel, 2);
    ASSERT_TRUE(fz_.WaitForMode(false));
    EXPECT_FALSE(rig_.Flowmeter().InVerification());
    ASSERT_TRUE(fz_.SetChannel(0));
    // ...and verification sets it again.
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    // The channel was moved to 0 in working mode, and entering verification set it back to 2 from
    // RestoreChannel.
    EXPECT_EQ(rig_.Flowmeter().CurrentChannel(), 2);
    // The second "Смена канала :3" at the end is the restore done on entering verification, not a
    // call from the test.
    EXPECT_EQ(OperationLines(),
              QStringList({
                  QStringLiteral("Смена канала :3"),
                  QStringLiteral("Ожидание перевода режима прибора в \"поверка\""),
                  QStringLiteral("Прибор в \"поверке\""),
                  QStringLiteral("Ожидание перевода режима прибора в \"рабочий\""),
                  QStringLiteral("Прибор в \"рабочем режиме\""),
                  QStringLiteral("Смена канала :1"),
                  QStringLiteral("Ожидание перевода режима прибора в \"поверка\""),
                  QStringLiteral("Прибор в \"поверке\""),
                  QStringLiteral("Смена канала :3"),
              }));
}

// Collects one word per signal, so the test can check which of flow, failure and volume were
// emitted and in what order.
TEST_F(FlowmeterOnRig, ReadsFlowAndVolumeOfAChannel) {
    QStringList readings;
    QObject::connect(&fz_, &TFlowmeter::FlowReading, [&](double) { readings << "flow"; });
    QObject::connect(&fz_, &TFlowmeter::FlowFailed, [&] { readings << "failed"; });
    QObject::connect(&fz_, &TFlowmeter::VolumeReading, [&](double) { readings << "volume"; });
    ASSERT_TRUE(fz_.ReadFlow(1));
    // Without flow the channel shows its own zero offset.
    EXPECT_FLOAT_EQ(fz_.Values().Flow, float(rig_.Flowmeter().MeasuredFlow(1)));
    EXPECT_NE(fz_.Values().Flow, 0.0);
    ASSERT_TRUE(fz_.StartVolume(1));
    clock_.Sleep(3600 * 1000);
    ASSERT_TRUE(fz_.ReadVolume(1));
    EXPECT_FLOAT_EQ(fz_.Values().Volume, float(rig_.Flowmeter().Volume(1)));
    // After one hour of test time the accumulated volume equals the flow numerically, and no real
    // flow is involved.
    EXPECT_NEAR(fz_.Values().Volume, fz_.Values().Flow, 1e-6);  // one hour of that flow
    // The index kChannels is one past the last channel, so ReadFlow fails before sending, and
    // neither FlowReading nor FlowFailed is emitted.
    EXPECT_FALSE(fz_.ReadFlow(kChannels));                      // no such channel: nothing is asked
    EXPECT_EQ(readings, QStringList({"flow", "volume"}));
}

TEST_F(FlowmeterOnRig, WritesParametersWithTheirLogLines) {
    // Each case pairs a write call with the holding register it must land in, the value expected
    // there, and its single log line.
    struct TCase {
        std::function<bool(TFlowmeter&)> Write;
        int Register;
        double Value;
        const char* Log;  // nullptr: none
    };
    // Argument order varies by method: WriteZeroOffset and WriteCutoff take the channel first,
    // while the others take the value first. Output registers are a per-output base plus the
    // index, e.g. universal level 8 is 18+8=26 and universal channel 2 is 27+2=29.
    const TCase cases[] = {
        {[](TFlowmeter& f) { return f.WriteZeroOffset(3, 0.015); }, 0xC2D6, 0.015,
         "Запись смещения нуля:0.015 для канала 4"},
        {[](TFlowmeter& f) { return f.WriteCutoff(0, 0.25); }, 0xC2D8, 0.25,
         "Запись отсечки в поверке:0.25 для канала 1"},
        {[](TFlowmeter& f) { return f.WriteAmplitude(3, 1); }, 305, 3,
         "Запись амплитуды:3 для канала 2"},
        {[](TFlowmeter& f) { return f.WriteSensitivity(1, 3); }, 251, 1,
         "Запись чувствительность:1 для канала 4"},
        {[](TFlowmeter& f) { return f.WriteInversion(1, 0); }, 252, 1,
         "Запись инверсии:1 для канала 1"},
        {[](TFlowmeter& f) { return f.WriteComparatorVoltage(2, 2); }, 0xC23C, 2,
         "Запись напряжения компаратора:2 для канала 3"},
        {[](TFlowmeter& f) { return f.WriteOutputType(3, 0); }, 9, 3,
         "Запись типа выхода:3 для выхода 1"},
        {[](TFlowmeter& f) { return f.WriteUniversalChannel(6, 2); }, 29, 6,
         "Запись канала для ун. выхода:6 для выхода 2"},
        {[](TFlowmeter& f) { return f.WriteUniversalLevel(1, 8); }, 26, 1,
         "Запись уровня ун. выхода:1 для выхода 8"},
        {[](TFlowmeter& f) { return f.WriteMaxFrequency(3000, 4); }, 0xC408, 3000,
         "Запись максимальной частоты:3000 для выхода 4"},
        {[](TFlowmeter& f) { return f.WriteCurrentHigh(300, 1); }, 0xC014, 300,
         "Запись верхнего уровня тока:300 для выхода 1"},
        {[](TFlowmeter& f) { return f.WriteCurrentLow(5, 5); }, 0xC060, 5, nullptr},
        {[](TFlowmeter& f) { return f.WriteFrequencyConstant(36000, 8); }, 0xC010, 36000,
         "Запись константы преобразования для частоты:36000 для выхода 8"},
        {[](TFlowmeter& f) { return f.SetChannel(2); }, 75, 2, "Смена канала :3"},
    };
    for (const TCase& c : cases) {
        // The log is cleared per case, so OperationLines holds only the lines this one write
        // produced.
        log_.Lines.clear();
        EXPECT_TRUE(c.Write(fz_)) << c.Register;
        // The values are compared at float precision, so 0.015 matches whatever precision the
        // register keeps.
        EXPECT_FLOAT_EQ(float(HoldingValue(c.Register)), float(c.Value)) << c.Register;
        EXPECT_EQ(OperationLines(), c.Log ? QStringList{QString::fromUtf8(c.Log)} : QStringList())
            << c.Register;
    }
    // A channel or an output that does not exist is never written.
    EXPECT_FALSE(fz_.WriteAmplitude(3, kChannels));
    EXPECT_FALSE(fz_.WriteOutputType(3, -1));
    EXPECT_FALSE(fz_.WriteInversion(256, 0));  // no byte
}

TEST_F(FlowmeterOnRig, CodesOutOfRangeAreKeptAsInvalid) {
    rig::TRegisterBank& bank = rig_.Flowmeter().Bank();
    // The rig's registers are overwritten directly, bypassing the device, so that its next reads
    // see codes outside their ranges.
    bank.Set(kHolding, 7, 9);        // slot 1: no slot type
    bank.Set(kHolding, 9 + 4, 200);  // output 4
    bank.Set(kHolding, 27 + 5, 13);  // output 5: no channel and direction
    bank.Set(kHolding, 18 + 1, 2);   // output 1: no level
    ASSERT_TRUE(fz_.ReadSlots());
    ASSERT_TRUE(fz_.ReadOutputTypes());
    ASSERT_TRUE(fz_.ReadUniversalChannels());
    ASSERT_TRUE(fz_.ReadUniversalLevels());
    const TFlowmeterValues& v = fz_.Values();
    // Slot 1's register 7 holds 9, so index 0 is invalid, while index 1 keeps the rig's own code
    // 1; untouched outputs keep their rig values.
    EXPECT_EQ(v.SlotTypes, (std::array<int, kSlots>{kInvalidCode, 1}));
    EXPECT_EQ(v.OutputTypes[0], 3);
    EXPECT_EQ(v.OutputTypes[4], kInvalidCode);
    EXPECT_EQ(v.UniversalChannels[5], kInvalidCode);
    EXPECT_EQ(v.UniversalLevels[1], kInvalidCode);
    EXPECT_EQ(v.UniversalLevels[2], 0);
}

TEST_F(FlowmeterOnRig, AClosedLinkSendsNothing) {
    // Closing goes through the rig link, and the device learns of it only through the port link's
    // state.
    SetOpen(false);
    EXPECT_FALSE(fz_.IsConnected());
    std::vector<std::pair<bool, int>> written;
    QObject::connect(&fz_, &TFlowmeter::SerialWritten,
                     [&](bool secondary, int result) { written.emplace_back(secondary, result); });
    // Baseline of requests the rig link has sent, so the test can prove that none of the
    // operations below reach the wire.
    const int sent = modbus_->Sent();
    const std::function<bool(TFlowmeter&)> operations[] = {
        [](TFlowmeter& f) { return f.ReadDeviceInfo(); },
        [](TFlowmeter& f) { return f.RequestDateTime(); },
        [](TFlowmeter& f) { return f.WriteSystemTime(); },
        [](TFlowmeter& f) { return f.ReadMode(); },
        [](TFlowmeter& f) { return f.WriteMode(true); },
        [](TFlowmeter& f) { return f.WaitForMode(true); },
        [](TFlowmeter& f) { return f.SetChannel(1); },
        [](TFlowmeter& f) { return f.ReadFlow(0); },
        [](TFlowmeter& f) { return f.ReadOutputTypes(); },
        [](TFlowmeter& f) { return f.WriteZeroOffset(0, 1.0); },
        [](TFlowmeter& f) { return f.WritePrimarySerial(5); },
    };
    // Every operation, whether a read, a write or a wait, must fail on a closed link.
    for (const auto& operation : operations) EXPECT_FALSE(operation(fz_));
    EXPECT_EQ(modbus_->Sent(), sent);
    // The serial number write reports back at once, with the reason in the log.
    EXPECT_EQ(written, (std::vector<std::pair<bool, int>>{{false, mbcERC}}));
    EXPECT_EQ(log_.Lines, QStringList{QStringLiteral(
                              "Запись серийного номера первичника: Не удается отправить запрос")});
    // A device bound to nothing asks nothing either; the bound one follows its link.
    TFlowmeter unbound(log_, clock_);
    EXPECT_FALSE(unbound.ReadFlow(0));
    // Reopening the same link is enough; the device stays bound and sends again without rebinding.
    SetOpen(true);
    EXPECT_TRUE(fz_.ReadFlow(0));
    EXPECT_GT(modbus_->Sent(), sent);
}

TEST_F(FlowmeterOnRig, FailuresLeaveTheirLogLines) {
    // Modbus exception 2 is an illegal data address and 4 a server device failure; "silent" gives
    // no answer, which the log reports as "Прибор не отвечает".
    Command("fault fz exception 4 fn 4 reg 49594");  // the flow of channel 2
    Command("fault fz silent fn 3 reg 32774");       // the serial numbers
    Command("fault fz exception 2 fn 3 reg 7");      // the slots
    Command("fault fz exception 4 fn 6 reg 74");     // the mode command
    bool flowFailed = false;
    QObject::connect(&fz_, &TFlowmeter::FlowFailed, [&] { flowFailed = true; });
    // The failed flow read emits FlowFailed and logs only its operation line. The other three
    // failures also log the answer's own "1:" line before theirs.
    EXPECT_FALSE(fz_.ReadFlow(1));
    EXPECT_TRUE(flowFailed);
    EXPECT_FALSE(fz_.ReadSecondarySerial());
    EXPECT_FALSE(fz_.ReadSlots());
    EXPECT_FALSE(fz_.WriteMode(true));
    EXPECT_EQ(log_.Lines, QStringList({
                              QStringLiteral("Не считать значения расхода канала 1"),
                              QStringLiteral("1:Серийный номер вторичника: Прибор не отвечает"),
                              QStringLiteral("Не считать номер вторичника"),
                              QStringLiteral("1:Дополнительные слоты: Недопустимый адрес данных"),
                              QStringLiteral("Не считать информацию о слотах"),
                              QStringLiteral("1:Смена режима прибора: Прибор неисправен"),
                              QStringLiteral("Не прошла запись команды смены режима прибора"),
                          }));
    // Status holds the text of the last failed answer without the device address prefix.
    EXPECT_EQ(log_.Status, QStringLiteral("Смена режима прибора: Прибор неисправен"));

    // A mode the device does not reach ends the wait after the countdown.
    Command("clear fz");
    // The rig's mode change is delayed by 100, so WaitForMode runs out its countdown; on the test
    // clock this ends between 20 and 25 s.
    Command("set fz mode-delay 100");
    ASSERT_TRUE(fz_.WriteMode(true));
    // The log is cleared after the write, so only the wait's own lines remain to compare.
    log_.Lines.clear();
    EXPECT_FALSE(fz_.WaitForMode(true));
    EXPECT_EQ(OperationLines(),
              QStringList({QStringLiteral("Ожидание перевода режима прибора в \"поверка\""),
                           QStringLiteral("... досрочное завершение ожидания перевода...")}));
    EXPECT_GE(clock_.NowMs(), 20000);
    EXPECT_LT(clock_.NowMs(), 25000);
}

}  // namespace
}  // namespace trelon::wizard::test
