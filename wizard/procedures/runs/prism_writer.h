// How a procedure has a channel's prism written before it verifies the channel, when the
// project uses one prism per channel: whoever keeps the prism settings (the prism page)
// writes them; true when the write succeeded.
#pragma once

#include <functional>

namespace trelon::wizard {

class TVerificationContext;

using TPrismWriter = std::function<bool(int channel)>;

// With one prism per channel, the channel's prism written by writer (none: nothing). The run
// goes on whatever the write gives: the prism page has logged each setting it wrote.
void WriteChannelPrism(const TVerificationContext& context, const TPrismWriter& writer,
                       int channel);

}  // namespace trelon::wizard
