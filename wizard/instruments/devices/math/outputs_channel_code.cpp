/*
 * Converts between a universal output's channel code and its channel-and-direction choice, three
 * codes per channel from 1; both directions check the channel count first. Example: with 2
 * channels, code 5 is channel 2, direction 1 (Q-), and encoding that gives 3 · 1 + 1 + 1 = 5.
 */
#include "outputs_channel_code.h"

namespace trelon::wizard {

namespace {

bool ValidCount(int channelCount) {
    return channelCount >= 1 && channelCount <= kMaxOutputChannels;
}

}  // namespace

std::optional<TOutputChannel> DecodeOutputChannel(int code, int channelCount) {
    if (!ValidCount(channelCount) || code < 0 || code > kOutputDirections * channelCount)
        return std::nullopt;
    if (code == 0) return TOutputChannel{};
    return TOutputChannel{(code - 1) / kOutputDirections + 1, (code - 1) % kOutputDirections};
}

std::optional<int> EncodeOutputChannel(const TOutputChannel& choice, int channelCount) {
    if (!ValidCount(channelCount)) return std::nullopt;
    if (choice.Channel == 0) return 0;
    if (choice.Channel < 0 || choice.Channel > channelCount || choice.Direction < 0 ||
        choice.Direction >= kOutputDirections)
        return std::nullopt;
    return kOutputDirections * (choice.Channel - 1) + choice.Direction + 1;
}

}  // namespace trelon::wizard
