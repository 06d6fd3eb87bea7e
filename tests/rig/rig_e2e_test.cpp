// The simulated rig through the server, as the wizard drives it: a bus client of
// MBComMaster on the rig's virtual line finds the four devices, runs a flow and a volume
// like a verification does, and sees the rig's faults as the result codes they stand for.
#include <gtest/gtest.h>
#include <QProcess>

#include <cmath>
#include <optional>
#include <set>

#include "flow_simulator_map.h"
#include "flowmeter_map.h"
#include "imr_calibration_formula.h"
#include "imr_simulation_math.h"
#include "log_text.h"
#include "mb_client.h"
#include "meters_map.h"
#include "modbus_codes.h"
#include "private_bus.h"
#include "rig_sim.h"
#include "server_run.h"
#include "tolerant_settings.h"
#include "wizard_rules.h"

namespace trelon::rig::test {
namespace {

using trelon::test::TExchange;
using trelon::test::TMBClient;
using trelon::test::TPrivateBus;
using trelon::test::WaitUntil;

// Bus addresses of the four devices. No device answers at address 2, which the search test relies
// on.
constexpr int kFz = 1, kImr = 3, kIpt = 4, kUsi = 5;
constexpr double kTimeScale = 20;

// Turns a TVariant into the QVariant form that the client's call arguments take.
QVariant Arg(const TVariant& v) {
    return ToArg(v);
}
// A data-type code, wrapped as a byte variant, as the read calls expect for their type argument.
QVariant Type(int code) {
    return Arg(TVariant::OfInt(vtByte, code));
}

class RigThroughServer : public ::testing::Test {
  protected:
    // The order matters. The simulator is made first in the server's directory, then the bus, then
    // the server on that bus. Only after that can the client connect, point at the first simulated
    // line's path and be switched on. Connected is set after the port settings and must read back
    // true.
    void SetUp() override {
        RegisterWireTypes();
        TStartup startup;
        startup.Directory = server_.Dir();
        startup.Baud = 19200;
        startup.TimeScale = kTimeScale;
        sim_ = std::make_unique<TRigSim>(rig_, startup);
        bus_ = std::make_unique<TPrivateBus>(QString());
        ASSERT_TRUE(server_.Start(*bus_));
        client_ = std::make_unique<TMBClient>(bus_->Connect("client"));
        client_->Set("ComPort", QString::fromStdString(sim_->Lines().front()->Path().string()));
        client_->Set("ComSpeed", 19200);
        client_->Set("Retries", trelon::test::kTolerantRetries);
        client_->Set("AnswerDelay", trelon::test::kTolerantAnswerDelayMs);
        client_->Set("Connected", true);
        ASSERT_TRUE(client_->Get("Connected").toBool());
    }
    // Teardown runs in reverse: the client goes before the server finishes, the bus goes after the
    // server, and the simulator's lines go last.
    void TearDown() override {
        client_.reset();
        server_.Finish();
        bus_.reset();
        sim_.reset();
    }

    // One request to a device and its answer, the way a wizard page waits for it.
    TExchange Request(int address, const char* method, QVariantList args) {
        // The target device is a client property set before each call, not a call argument.
        client_->Set("DeviceAddres", address);
        // Each request carries a fresh id as its first argument, and Next waits for the event with
        // that id, so a stray answer to an earlier request is never taken for this one.
        int qid = ++qid_;
        args.prepend(qid);
        client_->Call(method, args);
        auto e = client_->Next(qid);
        EXPECT_TRUE(e.has_value()) << "no answer event for " << method;
        // With no answer, the exchange returned has result -1, so the caller's checks fail instead
        // of reading an empty optional.
        return e.value_or(TExchange{qid, -1, -1, {}, -1});
    }
    // The value read; nothing, with a test failure, when the read failed.
    std::optional<TVariant> Read(int address, const char* method, int reg, int type,
                                 int count = 1) {
        // Read arguments are 0, the register, the type code and the element count. With a count
        // above 1, the value is indexed as an array.
        TExchange e = Request(address, method, {0, reg, Type(type), count});
        if (e.Result == mbcOK) return e.Value;
        ADD_FAILURE() << method << " " << reg << " of device " << address << ": result "
                      << e.Result;
        return std::nullopt;
    }
    void Write(int address, int reg, const TVariant& value) {
        // The register is streamed into the failure message so a failed write can be told apart
        // from the others.
        EXPECT_EQ(Request(address, "WriteHoldRegs", {0, reg, Arg(value)}).Result, mbcOK) << reg;
    }
    static TVariant Byte(int v) { return TVariant::OfInt(vtByte, v); }

    // First member: its folder goes last.
    trelon::test::TServerRun server_{
        "rig_e2e", std::string(trelon::test::kWideGapSettings) + "[LogKeeper]\nKeepLog=1\n"};
    TRig rig_{0};
    std::unique_ptr<TRigSim> sim_;
    std::unique_ptr<TPrivateBus> bus_;
    std::unique_ptr<TMBClient> client_;
    // Request ids start at 1, since each request increments this first.
    int qid_ = 0;
};

// The four name answers must map to four different kinds, 1 to 4. DeviceKind's 0 for an
// unrecognised name would break the set's equality, and address 2 must stay silent.
TEST_F(RigThroughServer, TheDefaultSearchFindsExactlyTheFourKinds) {
    std::set<int> kinds;
    for (int address : {1, 3, 4, 5}) {
        TExchange e = Request(address, "GetDeviceName", {});
        ASSERT_EQ(e.Result, mbcOK) << address;
        EXPECT_EQ(e.Address, address);
        kinds.insert(DeviceKind(e.Value.ToText()));
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(Request(2, "GetDeviceName", {}).Result, mbcNoAnswer);
}

// Channel 2, a flow, its current and pulses, then a volume: the numbers agree with the
// flowmeter's error, as the verification pages compute them.
TEST_F(RigThroughServer, AVerificationRunGetsConsistentNumbers) {
    // The expectations below use 0.003, which is this 0.3 as a fraction: a flow reading 1.003
    // times the simulated one.
    sim_->Command("set fz error 2 0.3");
    // Mode 2 is requested, and the test waits until the mode state reads 1 before configuring the
    // channel.
    Write(kFz, fz::kModeRequest, Byte(2));
    ASSERT_TRUE(WaitUntil([&] {
        auto state = Read(kFz, "ReadInputRegs", fz::kModeState, dtUnsignedByte);
        return state && state->ToInt() == 1;
    }));
    Write(kFz, fz::kChannel, Byte(1));
    Write(kFz, fz::kZeroOffsets + 2, TVariant::Single(0.02f));  // corrects channel 2's -0.02

    // The simulator's calibration and count, as the simulator page does them.
    Write(kImr, imr::kConversions, TVariant::OfInt(vtWord, 10));
    Write(kImr, imr::kCommand, Byte(imr::kCalibrate));
    wizard::TImrCalibrationInput reading;
    auto sums = Read(kImr, "ReadInputRegs", imr::kSums, dtUnsignedDoubleWord, 10);
    auto quartz = Read(kImr, "ReadHoldRegs", imr::kQuartz, dtUnsignedDoubleWord);
    auto times = Read(kImr, "ReadHoldRegs", imr::kTimes, dtSingle, 2);
    ASSERT_TRUE(sums && quartz && times);
    // Each sum arrives as a double-word variant and is cast to uint32 through double.
    for (int k = 0; k < 10; ++k)
        reading.Sums[k] = static_cast<std::uint32_t>((*sums)[k].ToDouble());
    reading.Quartz = static_cast<std::uint32_t>(quartz->ToDouble());
    reading.T1 = (*times)[0].ToDouble();
    reading.T2 = (*times)[1].ToDouble();
    // The calibration's Delay feeds the pulse computation. A failed calibration stops the test
    // with its reason.
    wizard::TImrCalibration calibration = wizard::EvaluateImrCalibration(reading);
    ASSERT_TRUE(calibration.Ok) << calibration.Failure.toStdString();
    // The count runs in the background. The third status byte reaches kCountDone when the
    // circulations can be read.
    Write(kImr, imr::kCommand, Byte(imr::kCount));
    ASSERT_TRUE(WaitUntil([&] {
        auto status = Read(kImr, "ReadInputRegs", imr::kStatus, dtUnsignedByte, 3);
        return status && (*status)[2].ToInt() == imr::kCountDone;
    }));
    auto counted = Read(kImr, "ReadInputRegs", imr::kCirculations, dtUnsignedWord);
    ASSERT_TRUE(counted);
    int circulations = counted->ToInt();

    // Asks for a flow of 30. The pulses can only approximate it, so pulses.Flow is the flow
    // actually simulated, and the checks compare against that rather than 30.
    wizard::TImrPulses pulses = wizard::ImrPulsesForFlow(30, circulations, calibration.Delay);
    ASSERT_TRUE(pulses.Ok) << pulses.Failure.toStdString();
    double simulated = pulses.Flow;
    Write(kImr, imr::kDelayedPulses, TVariant::OfInt(vtWord, pulses.Pulses));
    Write(kImr, imr::kSimulationTime, TVariant::OfUInt(vtLongWord, 0));
    Write(kImr, imr::kCommand, Byte(imr::kStart));

    auto flow = Read(kFz, "ReadInputRegs", fz::kFlows + 2, dtSingle);
    auto currents = Read(kIpt, "ReadInputRegs", ipt::kCurrents, dtSingle, 4);
    ASSERT_TRUE(flow && currents);
    // The flowmeter's flow must be 1.003 times the simulated flow within 1e-5. For example, 30
    // simulated gives a reading of about 30.09.
    EXPECT_NEAR(flow->ToDouble() / simulated - 1, 0.003, 1e-5);
    // Converts the first current back to flow over 4–20 mA for 0–300. For example, 12 mA gives (12
    // − 4) × 300 / 16 = 150. The tolerance here is looser, 0.001.
    double fromCurrent = ((*currents)[0].ToDouble() - 4) * 300 / 16;
    EXPECT_NEAR(fromCurrent / simulated - 1, 0.003, 0.001);

    // A volume of 60 model seconds: zero it, reset the pulses, simulate for a time.
    Write(kImr, imr::kCommand, Byte(imr::kStop));
    Write(kFz, fz::kCutoffs + 2, TVariant::Single(5));
    Write(kFz, fz::kStartVolume + 1, Byte(1));
    // Starting the volume must reset channel 2's volume to exactly zero before the timed run.
    auto zeroed = Read(kFz, "ReadInputRegs", fz::kVolumes + 2, dtSingle);
    ASSERT_TRUE(zeroed);
    EXPECT_EQ(zeroed->ToDouble(), 0.0);
    Write(kUsi, usi::kReset, Byte(5));
    // A simulation time of 60000, which the elapsed register must show when the run goes idle.
    Write(kImr, imr::kSimulationTime, TVariant::OfUInt(vtLongWord, 60'000));
    Write(kImr, imr::kCommand, Byte(imr::kStart));
    // The run ends on its own, and the wait polls the first status byte for idle with a 60000 ms
    // time-out.
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto status = Read(kImr, "ReadInputRegs", imr::kStatus, dtUnsignedByte, 3);
            return status && (*status)[0].ToInt() == imr::kIdle;
        },
        60000));
    auto elapsed = Read(kImr, "ReadInputRegs", imr::kElapsed, dtUnsignedDoubleWord);
    auto volume = Read(kFz, "ReadInputRegs", fz::kVolumes + 2, dtSingle);
    auto counts = Read(kUsi, "ReadInputRegs", usi::kCounts, dtUnsignedDoubleWord, 4);
    ASSERT_TRUE(elapsed && volume && counts);
    EXPECT_EQ(elapsed->ToDouble(), 60000);
    // Volume as flow times hours. For example, a flow of 30 for 60 seconds gives 30 × 60 / 3600 =
    // 0.5.
    double simulatedVolume = simulated * 60 / 3600;
    EXPECT_NEAR(volume->ToDouble() / simulatedVolume - 1, 0.003, 1e-4);
    // The first counter must hold the volume times 1000, rounded, within one count. For example,
    // 0.50151 gives 501.51, which rounds to 502.
    EXPECT_NEAR((*counts)[0].ToDouble(), std::nearbyint(volume->ToDouble() * 1000), 1.0);
}

// Each fault hits only what it names. The test expects kFlows + 2 to be the faulted register and
// kFlows not. Modbus function 3 (ReadHoldRegs) goes silent while function 4 (ReadInputRegs) still
// answers. Exceptions 4 and 2 arrive as mbcSDF and mbcIDA, and corruption arrives as a checksum
// error.
TEST_F(RigThroughServer, AFaultProfileFailsExactlyTheRequestsItNames) {
    sim_->Command("fault fz exception 4 fn 4 reg 0xC1BA");
    sim_->Command("fault imr silent fn 3");
    sim_->Command("fault usi corrupt");
    sim_->Command("fault ipt exception 2");
    EXPECT_EQ(Request(kFz, "ReadInputRegs", {0, fz::kFlows + 2, Type(dtSingle), 1}).Result, mbcSDF);
    EXPECT_EQ(Request(kFz, "ReadInputRegs", {0, fz::kFlows, Type(dtSingle), 1}).Result, mbcOK);
    EXPECT_EQ(
        Request(kImr, "ReadHoldRegs", {0, imr::kQuartz, Type(dtUnsignedDoubleWord), 1}).Result,
        mbcNoAnswer);
    EXPECT_EQ(Request(kImr, "ReadInputRegs", {0, imr::kStatus, Type(dtUnsignedByte), 3}).Result,
              mbcOK);
    EXPECT_EQ(
        Request(kUsi, "ReadInputRegs", {0, usi::kCounts, Type(dtUnsignedDoubleWord), 4}).Result,
        mbcCheckSumError);
    EXPECT_EQ(Request(kIpt, "ReadInputRegs", {0, ipt::kCurrents, Type(dtSingle), 4}).Result,
              mbcIDA);
    // Clearing all faults makes the corrupted device answer cleanly again.
    sim_->Command("clear all");
    EXPECT_EQ(
        Request(kUsi, "ReadInputRegs", {0, usi::kCounts, Type(dtUnsignedDoubleWord), 4}).Result,
        mbcOK);
}

}  // namespace
}  // namespace trelon::rig::test
