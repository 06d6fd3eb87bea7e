/*
 * The writer is called only with one prism per channel and a writer set; its result is ignored.
 */
#include "prism_writer.h"

#include "context.h"

namespace trelon::wizard {

void WriteChannelPrism(const TVerificationContext& context, const TPrismWriter& writer,
                       int channel) {
    if (context.PrismPerChannel() && writer) writer(channel);
}

}  // namespace trelon::wizard
