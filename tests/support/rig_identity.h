// What the rig simulator's flowmeter tells of itself unless a test changes it, as the
// wizard's flowmeter has read it: both serial numbers and the model 544 (four channels,
// three beams).
#pragma once

#include <gtest/gtest.h>

#include "fz_flowmeter.h"

namespace trelon::wizard::test {

inline void ExpectRigFlowmeterIdentity(const TFlowmeterValues& v) {
    EXPECT_EQ(v.SecondarySerial, 105123u);
    EXPECT_EQ(v.PrimarySerial, 230457u);
    EXPECT_EQ(v.ChannelCount, 4);
    EXPECT_EQ(v.BeamCount, 3);
    EXPECT_EQ(v.ModelSuffix, QStringLiteral("544"));
}

}  // namespace trelon::wizard::test
