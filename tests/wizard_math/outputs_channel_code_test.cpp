// The universal outputs' channel codes both ways, and the codes no channel stands for.
#include <gtest/gtest.h>

#include "outputs_channel_code.h"

namespace trelon::wizard {
namespace {

using TChoice = std::optional<TOutputChannel>;

// The cases fit code = 3·(channel − 1) + direction + 1, with 0 alone for "Нет": 7 is channel 3
// with direction 0, and 12 is channel 4 with direction 2. A code above 3 × the channel count, a
// negative code, or a count of 0 or 5 gives no choice.
TEST(OutputChannelCode, ReadCodesGiveChannelAndDirection) {
    struct TCase {
        int Code, Count;
        TChoice Choice;
    };
    const TCase cases[] = {
        {0, 4, TOutputChannel{0, 0}},                         // "Нет"
        {7, 4, TOutputChannel{3, 0}},                         // channel 3, "Q+"
        {6, 2, TOutputChannel{2, 2}},                         // channel 2, "|Q|"
        {12, 4, TOutputChannel{4, 2}},                        // the last code
        {13, 4, std::nullopt},         {7, 2, std::nullopt},  // past a two-channel flowmeter
        {-1, 4, std::nullopt},         {1, 0, std::nullopt}, {1, 5, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodeOutputChannel(c.Code, c.Count), c.Choice) << c.Code << " of " << c.Count;
}

// Channel 0 encodes as 0 with any direction, even −1, but only with an accepted count. A direction
// outside 0..2, or a channel past the count or below 0, gives no code.
TEST(OutputChannelCode, ChoicesGiveTheCodeToWrite) {
    struct TCase {
        TOutputChannel Choice;
        int Count;
        std::optional<int> Code;
    };
    const TCase cases[] = {
        {{0, 0}, 4, 0},
        {{0, 2}, 4, 0},
        {{0, -1}, 1, 0},  // "Нет" whatever the direction
        {{2, 2}, 4, 6},   // channel 2, "|Q|"
        {{3, 0}, 4, 7},
        {{4, 2}, 4, 12},
        {{3, 0}, 2, std::nullopt},  // past the channel count
        {{1, 3}, 4, std::nullopt},
        {{1, -1}, 4, std::nullopt},
        {{-1, 0}, 4, std::nullopt},
        {{0, 0}, 0, std::nullopt},
        {{1, 0}, 5, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EncodeOutputChannel(c.Choice, c.Count), c.Code)
            << c.Choice.Channel << "/" << c.Choice.Direction << " of " << c.Count;
}

// Every code from 0 through kOutputDirections × count must decode, so there are no gaps, and each
// decoded choice must encode back to the same code.
TEST(OutputChannelCode, EveryCodeOfAChannelCountReadsBackAsItself) {
    for (int count = 1; count <= kMaxOutputChannels; ++count)
        for (int code = 0; code <= kOutputDirections * count; ++code) {
            auto choice = DecodeOutputChannel(code, count);
            ASSERT_TRUE(choice) << code << " of " << count;
            EXPECT_EQ(EncodeOutputChannel(*choice, count), code) << code << " of " << count;
        }
}

}  // namespace
}  // namespace trelon::wizard
