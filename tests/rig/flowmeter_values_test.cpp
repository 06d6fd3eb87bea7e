// The values the flowmeter takes for what the pages write: prism settings and universal
// outputs within their choices, channel codes within its channel count; the current
// channel it reports stays within that count.
#include <gtest/gtest.h>

#include "flowmeter_map.h"
#include "rig_bench.h"

namespace trelon::rig::test {
namespace {

using namespace fz;

TEST(FlowmeterValues, WritesOutsideThePagesChoicesAreRefused) {
    struct TCase {
        std::uint16_t Register;
        std::uint16_t Value;
        int Exception;
    };
    const TCase cases[] = {
        {kAmplitudes + 3, 3, 0},                                      // item "4"
        {kAmplitudes + 3, 4, 3},         {kSensitivities + 1, 1, 0},  // "Низкая"
        {kSensitivities + 1, 2, 3},      {kInversions + 2, 1, 0},
        {kInversions + 2, 2, 3},         {kUniversalLevels + 8, 1, 0},     // "Высокий"
        {kUniversalLevels + 8, 2, 3},    {kUniversalChannels + 4, 12, 0},  // channel 4, |Q|
        {kUniversalChannels + 4, 13, 3},                                   // a fifth channel
        {kUniversalChannels + 4, 0, 0},                                    // "Нет"
    };
    TRigBench bench;
    const std::uint8_t fz = bench.Rig.Flowmeter().Address();
    for (const TCase& c : cases)
        EXPECT_EQ(bench.WriteWord(fz, c.Register, c.Value), c.Exception)
            << c.Register << " := " << c.Value;
}

TEST(FlowmeterValues, FewerChannelsNarrowTheCodesAndTheCurrentChannel) {
    TRigBench bench;
    const std::uint8_t fz = bench.Rig.Flowmeter().Address();
    ASSERT_EQ(bench.WriteWord(fz, kChannel, 3), 0);
    bench.Command("set fz channels 2");
    EXPECT_EQ(bench.ReadWord(fz, 3, kChannel), 1);
    EXPECT_EQ(bench.WriteWord(fz, kUniversalChannels, 6), 0);  // channel 2, |Q|
    EXPECT_EQ(bench.WriteWord(fz, kUniversalChannels, 7), 3);
}

}  // namespace
}  // namespace trelon::rig::test
