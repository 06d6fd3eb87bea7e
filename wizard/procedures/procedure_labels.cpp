/*
 * Turns channel and mode numbers into label texts, with a fallback for numbers out of range.
 */
#include "procedure_labels.h"

#include <array>

#include "setup_run.h"

namespace trelon::wizard {

namespace {
constexpr int kLastMode = 4;
}

QString ChannelLabelText(int channel) {
    static const std::array<QString, 4> kNames = {
        QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий"),
        QStringLiteral("Четвертый")};
    // Rejects both negative channels and channels above 3.
    return channel >= 0 && channel < int(kNames.size()) ? kNames[size_t(channel)]
                                                        : QStringLiteral("???");
}

std::optional<QString> ModeLabelText(int mode) {
    // A mode outside 0 to kLastMode gives no text.
    if (mode < 0 || mode > kLastMode) return std::nullopt;
    return SetupModeText(mode);
}

}  // namespace trelon::wizard
