// Faults on the line of port 1 while three clients have many requests queued: each one-shot
// request gets exactly one result, with the code of the fault when it was hit and 0
// otherwise; no result comes for a QID never asked or after a cancellation; the client on
// port 2 does not notice, and every client is served again afterwards.
#include <climits>
#include <map>

#include "fault_rig.h"
#include "modbus_codes.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;

constexpr int kForeignAddress = 7;

enum class TFault {
    Silence,
    LostAnswer,
    CorruptAnswer,
    CorruptRequest,
    LateAnswer,
    ForeignAddress,
    CutAndRestored
};

struct TRange {
    int Min, Max;
};

struct TLineFault {
    const char* Name;
    TFault Fault;
    int Retries;
    // Results on port 1 by code; a code other than 0 that is not listed must not occur.
    std::map<int, TRange> Codes;
};

void PrintTo(const TLineFault& f, std::ostream* os) {
    *os << f.Name;
}

const TLineFault kFaults[] = {
    // Three requests in a row unanswered; one attempt each.
    {"Silence", TFault::Silence, 1, {{mbcNoAnswer, {3, 3}}}},
    // A second attempt hides the lost answer.
    {"LostAnswerRetried", TFault::LostAnswer, 2, {}},
    {"CorruptAnswer", TFault::CorruptAnswer, 1, {{mbcCheckSumError, {1, 1}}}},
    // The slave drops a request with a wrong checksum.
    {"CorruptRequest", TFault::CorruptRequest, 1, {{mbcNoAnswer, {1, 1}}}},
    // The late answer misses its own request and then runs into the next one's answer:
    // never taken for that answer (a value of the wrong register would show it).
    {"LateAnswer", TFault::LateAnswer, 1, {{mbcNoAnswer, {1, 1}}, {mbcCheckSumError, {0, 1}}}},
    {"AnswerFromAnotherAddress", TFault::ForeignAddress, 1, {{mbcWrongAddr, {2, 2}}}},
    // Requests during the cut go unanswered; a frame cut off at either end fails its check.
    {"LineCutAndRestored",
     TFault::CutAndRestored,
     1,
     {{mbcNoAnswer, {2, INT_MAX}}, {mbcCheckSumError, {0, 2}}}},
};

class LineFaults : public TFaultRig, public ::testing::WithParamInterface<TLineFault> {
  protected:
    void Inject(TFault fault) {
        TVirtualLine& line = port1_->Line;
        TModbusSlave& slave = port1_->Slave;
        switch (fault) {
            case TFault::Silence:
                slave.SilentFor(3);
                break;
            case TFault::LostAnswer:
                line.DropNextFrame(TDirection::BtoA);
                break;
            case TFault::CorruptAnswer:
                line.CorruptNextFrame(TDirection::BtoA, 3, 0x01);
                break;
            case TFault::CorruptRequest:
                line.CorruptNextFrame(TDirection::AtoB, 3, 0x01);
                break;
            case TFault::LateAnswer:
                line.DelayNextFrame(TDirection::BtoA,
                                    std::chrono::milliseconds(kAnswerDelayMs) + 150ms);
                break;
            case TFault::ForeignAddress:
                slave.AnswerAs(kForeignAddress, 2);
                break;
            case TFault::CutAndRestored: {
                const int before = CodesOnPort1(mbcNoAnswer);
                line.Cut();
                ASSERT_TRUE(WaitUntil([&] { return CodesOnPort1(mbcNoAnswer) >= before + 2; }));
                line.Restore();
                break;
            }
        }
    }
};

TEST_P(LineFaults, EveryRequestHasOneResultWithTheCodeOfTheFault) {
    const TLineFault& f = GetParam();
    StartClients(f.Retries);
    // The fault comes with most requests of port 1 still queued.
    ASSERT_TRUE(WaitUntil([&] { return Results(0) + Results(1) >= 6; }));
    Inject(f.Fault);
    ASSERT_TRUE(WaitForOneShots());
    StopPeriodicRequests();

    std::map<int, int> port1;
    for (int c = 0; c < 3; ++c) {
        TVerdict v = clients_[c]->Check();
        ExpectFine(v, c);
        if (c == 2) {
            for (auto [code, n] : v.Codes) EXPECT_EQ(code, 0) << n << " results on port 2";
            continue;
        }
        for (auto [code, n] : v.Codes) port1[code] += n;
    }
    for (auto [code, n] : port1)
        EXPECT_TRUE(code == 0 || f.Codes.count(code)) << n << " results with code " << code;
    for (auto [code, range] : f.Codes) {
        EXPECT_GE(port1[code], range.Min) << "code " << code;
        EXPECT_LE(port1[code], range.Max) << "code " << code;
    }
    ExpectWritesKept();
}

INSTANTIATE_TEST_SUITE_P(OnPort1, LineFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace trelon::test
