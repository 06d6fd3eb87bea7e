/*
 * Reads and writes the flowmeter's outputs for the pulse-outputs dialog, and turns one output's
 * cached values into the texts of its row. Reads and writes each run as an && chain, so the first
 * failure stops the rest and leaves the later settings unread or unwritten. OutputRow only formats
 * what the last reads left in the values.
 */
#include "pulse_outputs.h"

#include <QLocale>

#include "fz_flowmeter.h"

namespace trelon::wizard {

namespace {

constexpr int kPulseType = 3;
constexpr int kMaxFrequency = 3000;
constexpr int kLowLevel = 0;
constexpr int kCurrentLow = 0;
constexpr int kCurrentHigh = 300;
constexpr int kConversionConstant = 36000;

QString Number(double value) {
    // Shortest form that reads back to the same double, so 3000 shows as "3000" and 0.1 as "0.1",
    // with no padding.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

bool ReadAllOutputs(TFlowmeter& fz) {
    return fz.ReadOutputTypes() && fz.ReadUniversalChannels() && fz.ReadMaxFrequencies() &&
           fz.ReadUniversalLevels() && fz.ReadCurrentLows() && fz.ReadCurrentHighs();
}

bool WritePulseOutput(TFlowmeter& fz, int output, int channelCode) {
    return fz.WriteOutputType(kPulseType, output) &&
           fz.WriteUniversalChannel(channelCode, output) &&
           fz.WriteMaxFrequency(kMaxFrequency, output) &&
           fz.WriteUniversalLevel(kLowLevel, output) && fz.WriteCurrentLow(kCurrentLow, output) &&
           fz.WriteCurrentHigh(kCurrentHigh, output) &&
           fz.WriteFrequencyConstant(kConversionConstant, output);
}

TOutputRow OutputRow(const TFlowmeterValues& values, int output) {
    // Precondition: output is one of the flowmeter's outputs, because it indexes every per-output
    // array directly.
    const auto i = size_t(output);
    TOutputRow row;
    row.Pulse = values.OutputTypes[i] == kPulseType;
    row.Channel = DecodeOutputChannel(values.UniversalChannels[i], values.ChannelCount);
    row.MaxFrequency = Number(values.MaxFrequencies[i]);
    switch (values.UniversalLevels[i]) {
        case 0:
            row.Level = QStringLiteral("Низкий");
            break;
        case 1:
            row.Level = QStringLiteral("Высокий");
            break;
        default:
            row.Level = QStringLiteral("???");
    }
    // Example: limits 0 and 300 give "0/300".
    row.Limits = Number(values.CurrentLows[i]) + u'/' + Number(values.CurrentHighs[i]);
    return row;
}

QString ConversionConstantText() {
    return QString::number(kConversionConstant);
}

}  // namespace trelon::wizard
