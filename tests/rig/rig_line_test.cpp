// The rig on its virtual line, a raw port as the master: a silence the line really keeps
// ends a frame.
#include <gtest/gtest.h>

#include "flowmeter_map.h"
#include "rig_sim.h"
#include "rtu_frame.h"
#include "test_port.h"

namespace trelon::rig {
namespace {

using namespace std::chrono_literals;
using test::TTempDir;
using test::TTestPort;

// The rig hears half a request; the whole request follows, held back a second by a delay
// fault. That wait is a silence of the line, not a late line: the half is dropped and the
// whole request answered (taken together, they would make no request at all).
TEST(RigOnItsLine, ADelayedFrameFollowsASilenceThatEndsTheFrameBefore) {
    TTempDir dir;
    TRig rig(0);
    TStartup startup;
    startup.Directory = dir.Path();
    startup.Baud = 19200;
    TRigSim sim(rig, startup);
    TVirtualLine& line = sim.Lines().front()->Line();
    TTestPort master(sim.Lines().front()->Path(), B19200);
    TBytes request = {1, 3, 0, fz::kChannel, 0, 1};
    AppendCrc(request);

    master.Write(std::span(request).first(4));
    auto half = line.WaitFrame(TDirection::AtoB, 5s);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Length, 4u);
    line.DelayNextFrame(TDirection::AtoB, 1s);
    master.Write(request);
    TBytes answer = master.Read(7);
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(TBytes(answer.begin(), answer.begin() + 3), (TBytes{1, 3, 2}));
    EXPECT_TRUE(CrcMatches(answer));
}

}  // namespace
}  // namespace trelon::rig
