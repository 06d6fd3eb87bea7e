// Fault profiles: a rule spoils exactly the requests it names, and each kind of fault
// gives the answer (or silence) it stands for.
#include <gtest/gtest.h>

#include "flow_simulator_map.h"
#include "flowmeter_map.h"
#include "rig_bench.h"

namespace trelon::rig::test {
namespace {

// Addresses that the frames below are sent to.
constexpr std::uint8_t kFz = 1, kImr = 3, kIpt = 4;

// The rule matches function-4 requests whose register span overlaps 0xC1BA..0xC1BB. After lets the
// first match through, and Times spoils two more. Requests that don't match use up neither: four
// of the six don't match or pass, yet the fifth is still spoiled.
TEST(FaultRules, FunctionRegistersAfterAndTimesNameTheRequests) {
    TFaultRule rule;
    rule.Kind = TFaultKind::Exception;
    rule.Function = 4;
    rule.First = 0xC1BA;
    rule.Last = 0xC1BB;
    rule.After = 1;
    rule.Times = 2;
    TFaultSet set;
    set.Add(rule);
    auto request = [](std::uint8_t function, std::uint16_t start, std::uint16_t count) {
        TRequest r;
        r.Function = function;
        r.Start = start;
        r.Count = count;
        return r;
    };
    EXPECT_FALSE(set.Decide(request(4, 0xC1BA, 2)).Any());     // let through: after 1
    // The span 0xC1B8..0xC1BF covers the whole rule range, so this is the first spoiled request.
    EXPECT_TRUE(set.Decide(request(4, 0xC1B8, 8)).Exception);  // all flows overlap it
    EXPECT_FALSE(set.Decide(request(4, 0xC1B8, 2)).Any());     // channel 1 only
    EXPECT_FALSE(set.Decide(request(3, 0xC1BA, 2)).Any());     // another function
    // The second spoiled request: it touches only 0xC1BB, the last register of the range, and that
    // overlap is enough.
    EXPECT_TRUE(set.Decide(request(4, 0xC1BB, 1)).Exception);
    EXPECT_FALSE(set.Decide(request(4, 0xC1BA, 2)).Any());  // used up: times 2
}

class FaultProfile : public ::testing::Test {
  protected:
    // Channel n's flow is a two-register float at fz::kFlows + 2n, read with function 4. For
    // channel 1 that is kFlows + 2, inside the exception rule's range.
    std::optional<TBytes> ReadFlow(int channel) {
        auto start = static_cast<std::uint16_t>(fz::kFlows + 2 * channel);
        return bench_.Exchange({kFz, 4, static_cast<std::uint8_t>(start >> 8),
                                static_cast<std::uint8_t>(start), 0, 2});
    }
    TRigBench bench_;
};

// Three rules act at once. The fz exception rule hits only channel 1's flow, and channel 0's
// registers lie outside its range. The corrupt rule touches only function 3. Dropoff 2 answers two
// requests, then any function, even 17, gets silence until "clear all" removes every rule.
TEST_F(FaultProfile, EachKindSpoilsOnlyTheRequestsItNames) {
    bench_.Command("fault fz exception 4 fn 4 reg 0xC1BA-0xC1BB");
    bench_.Command("fault fz corrupt fn 3");
    bench_.Command("fault ipt dropoff 2");
    auto flow1 = ReadFlow(1);
    ASSERT_TRUE(flow1);
    EXPECT_EQ(ExceptionOf(*flow1), 4);
    EXPECT_TRUE(CrcMatches(*flow1));
    auto flow0 = ReadFlow(0);
    ASSERT_TRUE(flow0);
    EXPECT_EQ(ExceptionOf(*flow0), 0);
    EXPECT_TRUE(CrcMatches(*flow0));
    // This is a function-3 read of one register at 75, so only the corrupt rule applies.
    auto channel = bench_.Exchange({kFz, 3, 0, 75, 0, 1});
    ASSERT_TRUE(channel);
    EXPECT_FALSE(CrcMatches(*channel));  // the last CRC byte changed

    // The two answers that dropoff 2 allows; the third request goes unanswered.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(bench_.Exchange({kIpt, 4, 0xC0, 0, 0, 8}));
    EXPECT_FALSE(bench_.Exchange({kIpt, 4, 0xC0, 0, 0, 8}));
    EXPECT_FALSE(bench_.Exchange({kIpt, 17}));

    bench_.Command("clear all");
    EXPECT_EQ(ExceptionOf(*ReadFlow(1)), 0);
    EXPECT_TRUE(bench_.Exchange({kIpt, 17}));
}

// A silent write gets no answer (-1) and the register keeps 0. Times 1 lets the next write
// through. A slow answer carries its hold-back in Delay, which Exchange drops, so the test calls
// Serve directly.
TEST_F(FaultProfile, ASilentWriteChangesNothingAndASlowAnswerIsHeldBack) {
    bench_.Command("fault fz silent fn 6 times 1");
    EXPECT_EQ(bench_.WriteWord(kFz, fz::kChannel, 2), -1);
    EXPECT_EQ(bench_.ReadWord(kFz, 3, fz::kChannel), 0);
    EXPECT_EQ(bench_.WriteWord(kFz, fz::kChannel, 2), 0);
    EXPECT_EQ(bench_.ReadWord(kFz, 3, fz::kChannel), 2);

    bench_.Command("fault fz slow 250 fn 17");
    TBytes name{kFz, 17};
    AppendCrc(name);
    auto answer = bench_.Service.Serve(name, bench_.Now, bench_.Rig.Devices());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Delay, std::chrono::milliseconds(250));
}

TEST_F(FaultProfile, AFailingChannelMeasuresOffUntilCleared) {
    bench_.Command("set fz zero 0");
    bench_.Command("fault fz fail 2");
    ASSERT_EQ(bench_.WriteWord(kFz, fz::kChannel, 1), 0);
    bench_.Command("set imr circulations 780");
    ASSERT_EQ(bench_.WriteWord(3, 0x4002, 100), 0);
    ASSERT_EQ(bench_.WriteWord(3, 3, 1), 0);
    double flow = 0.4913328 * 620 * 101 / 780;
    EXPECT_NEAR(bench_.ReadFloat(kFz, 4, fz::kFlows + 2) / flow - 1, 0.015 - 0.0008, 1e-6);
    bench_.Command("clear fz");
    EXPECT_NEAR(bench_.ReadFloat(kFz, 4, fz::kFlows + 2) / flow - 1, -0.0008, 1e-6);
}

// Faults of the models that the instrument pages must survive.
TEST_F(FaultProfile, AStuckSimulatorNeverComesBackToStateZero) {
    // With "stuck 5" the state word stays 5 after each of the stop, stop-tuning and calibrate
    // commands. Only "clear imr" returns it to idle and calibrated.
    bench_.Command("fault imr stuck 5");
    for (int command : {imr::kStopTuning, imr::kStop, imr::kCalibrate}) {
        ASSERT_EQ(bench_.WriteWord(kImr, imr::kCommand, static_cast<std::uint16_t>(command)), 0);
        bench_.Pass(60);
        EXPECT_EQ(ImrStatus(bench_)[0], 5) << command;
    }
    bench_.Command("clear imr");
    EXPECT_EQ(ImrStatus(bench_), (TImrStatus{imr::kIdle, 0, imr::kCalibrated}));
}

// The zero quartz is only what the register shows. A calibration under the fault still completes
// and gives the same sums as before it.
TEST_F(FaultProfile, AQuartzThatReadsZeroStillCalibrates) {
    ASSERT_EQ(bench_.WriteWord(kImr, imr::kCommand, imr::kCalibrate), 0);
    auto sums = bench_.Read(kImr, 4, imr::kSums, 20);
    bench_.Command("fault imr quartz-zero");
    EXPECT_EQ(bench_.ReadU32(kImr, 3, imr::kQuartz), 0u);
    ASSERT_EQ(bench_.WriteWord(kImr, imr::kCommand, imr::kCalibrate), 0);
    EXPECT_EQ(ImrStatus(bench_), (TImrStatus{imr::kIdle, 0, imr::kCalibrated}));
    EXPECT_EQ(bench_.Read(kImr, 4, imr::kSums, 20), sums);
    bench_.Command("clear imr");
    EXPECT_EQ(bench_.ReadU32(kImr, 3, imr::kQuartz), 50'000'000u);
}

// The fault's value replaces the count the model gives (780) until "clear imr".
TEST_F(FaultProfile, TheCountGivesTheCirculationsOfTheFault) {
    auto count = [&] {
        EXPECT_EQ(bench_.WriteWord(kImr, imr::kCommand, imr::kCount), 0);
        bench_.Pass(1);
        return bench_.ReadWord(kImr, 4, imr::kCirculations);
    };
    bench_.Command("fault imr circulations 851");
    EXPECT_EQ(count(), 851);
    bench_.Command("fault imr circulations 699");
    EXPECT_EQ(count(), 699);
    bench_.Command("clear imr");
    EXPECT_EQ(count(), 780);
}

// Under no-verification the request stays pending after 600 s. Clearing fz also drops the pending
// request, giving (0, 0), so it must be written again before verification is reached within 4 s.
TEST_F(FaultProfile, AFlowmeterThatNeverReachesVerification) {
    auto mode = [&] {
        return std::pair<int, int>{bench_.ReadWord(kFz, 4, fz::kModeState),
                                   bench_.ReadWord(kFz, 3, fz::kModeRequest)};
    };
    bench_.Command("fault fz no-verification");
    ASSERT_EQ(bench_.WriteWord(kFz, fz::kModeRequest, 2), 0);
    bench_.Pass(600);
    EXPECT_EQ(mode(), std::pair(0, 2));  // working, verification asked
    bench_.Command("clear fz");
    EXPECT_EQ(mode(), std::pair(0, 0));
    ASSERT_EQ(bench_.WriteWord(kFz, fz::kModeRequest, 2), 0);
    bench_.Pass(4);
    EXPECT_EQ(mode(), std::pair(1, 0));
}

}  // namespace
}  // namespace trelon::rig::test
