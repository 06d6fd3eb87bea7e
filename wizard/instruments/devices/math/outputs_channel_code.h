// The channel code of a universal output of the flowmeter (its register value) and the
// choices of the pulse-outputs dialog it stands for: a channel, or "Нет", and a flow
// direction.
#pragma once

#include <optional>

namespace trelon::wizard {

inline constexpr int kMaxOutputChannels = 4;
inline constexpr int kOutputDirections = 3;  // "Q+", "Q-", "|Q|"
inline constexpr int kMaxOutputChannelCode = kMaxOutputChannels * kOutputDirections;

struct TOutputChannel {
    int Channel = 0;    // 0 "Нет", else the flowmeter's channel from 1
    int Direction = 0;  // 0 "Q+", 1 "Q-", 2 "|Q|"; 0 with "Нет"
    bool operator==(const TOutputChannel&) const = default;
};

// Code 0 is "Нет"; code c from 1 is channel (c − 1) div 3 + 1 with direction (c − 1) mod 3.
// Empty for a code the flowmeter's channel count has no channel for, and for a channel
// count outside 1 to 4.
std::optional<TOutputChannel> DecodeOutputChannel(int code, int channelCount);

// The code to write: 0 for "Нет" whatever the direction, else 3 · (channel − 1) +
// direction + 1. Empty for a channel past the channel count, a direction outside 0 to 2,
// and a channel count outside 1 to 4.
std::optional<int> EncodeOutputChannel(const TOutputChannel& choice, int channelCount);

}  // namespace trelon::wizard
