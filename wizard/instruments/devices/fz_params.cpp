// The flowmeter's parameters of its channels' transducers and of its nine outputs: reads of
// all values at once, writes of one with the log line the map gives.
#include "fz_flowmeter.h"
#include "operator_log.h"

namespace trelon::wizard {

using namespace fz;

// For example, kUniversalLevel with value 1 and index 4 logs "Запись уровня ун. выхода:1 для
// выхода 4".
bool TFlowmeter::WriteParam(const TParamWrite& write, double value, int index) {
    const bool channel = write.Target == TTarget::Channel;
    // A channel write allows indexes 0..3 and any output write allows 0..8, so index 4 fails for a
    // channel but passes for an output.
    if (!IsConnected() || index < 0 || index >= (channel ? kChannels : kOutputs)) return false;
    QString sent;
    if (!write.LogPrefix.isEmpty()) {
        // Format 'g' with 15 digits prints whole numbers without a fraction, so 250 is logged as
        // "250".
        const int shown = write.Target == TTarget::OutputAsGiven ? index : index + 1;
        sent = write.LogPrefix.toString() + QString::number(value, 'g', 15) +
               (channel ? QStringLiteral(" для канала ") : QStringLiteral(" для выхода ")) +
               QString::number(shown);
    }
    // The index is passed to Write with the row. SentLog stays empty whenever the prefix is empty.
    return Write(write.Row, value, {.Index = index, .SentLog = sent}).Ok();
}

// This reads the row's four values, one per channel, into values_.Amplitudes.
bool TFlowmeter::ReadAmplitudes() {
    return ReadArray(kReadAmplitudes, values_.Amplitudes);
}

// The int value widens to double for WriteParam, and the same holds for every write below.
bool TFlowmeter::WriteAmplitude(int value, int channel) {
    return WriteParam(kAmplitude, value, channel);
}

bool TFlowmeter::ReadSensitivities() {
    return ReadArray(kReadSensitivities, values_.Sensitivities);
}

bool TFlowmeter::WriteSensitivity(int value, int channel) {
    return WriteParam(kSensitivity, value, channel);
}

bool TFlowmeter::ReadInversions() {
    return ReadArray(kReadInversions, values_.Inversions);
}

bool TFlowmeter::WriteInversion(int value, int channel) {
    return WriteParam(kInversion, value, channel);
}

bool TFlowmeter::ReadComparatorVoltages() {
    return ReadArray(kReadComparatorVoltages, values_.ComparatorVoltages);
}

bool TFlowmeter::WriteComparatorVoltage(int value, int channel) {
    return WriteParam(kComparatorVoltage, value, channel);
}

bool TFlowmeter::ReadOutputTypes() {
    // Each value read is checked with CodeInRange against 0..kMaxOutputType, that is 0..3.
    return ReadArray(kReadOutputTypes, values_.OutputTypes, {},
                     [](double v) { return CodeInRange(v, 0, kMaxOutputType); });
}

bool TFlowmeter::WriteOutputType(int type, int output) {
    return WriteParam(kOutputType, type, output);
}

bool TFlowmeter::ReadUniversalChannels() {
    // Universal channel codes are checked against 0..12, which is 3 × kChannels.
    return ReadArray(kReadUniversalChannels, values_.UniversalChannels, {},
                     [](double v) { return CodeInRange(v, 0, kMaxUniversalChannel); });
}

bool TFlowmeter::WriteUniversalChannel(int value, int output) {
    return WriteParam(kUniversalChannel, value, output);
}

bool TFlowmeter::ReadUniversalLevels() {
    // Universal levels are checked against 0..1.
    return ReadArray(kReadUniversalLevels, values_.UniversalLevels, {},
                     [](double v) { return CodeInRange(v, 0, kMaxUniversalLevel); });
}

bool TFlowmeter::WriteUniversalLevel(int value, int output) {
    return WriteParam(kUniversalLevel, value, output);
}

bool TFlowmeter::ReadMaxFrequencies() {
    return ReadArray(kReadMaxFrequencies, values_.MaxFrequencies);
}

bool TFlowmeter::WriteMaxFrequency(int value, int output) {
    return WriteParam(kMaxFrequency, value, output);
}

bool TFlowmeter::ReadCurrentHighs() {
    return ReadArray(kReadCurrentHighs, values_.CurrentHighs);
}

bool TFlowmeter::WriteCurrentHigh(int value, int output) {
    return WriteParam(kCurrentHigh, value, output);
}

bool TFlowmeter::ReadCurrentLows() {
    return ReadArray(kReadCurrentLows, values_.CurrentLows);
}

// kCurrentLow has an empty prefix, so this write leaves no log line built by WriteParam.
bool TFlowmeter::WriteCurrentLow(int value, int output) {
    return WriteParam(kCurrentLow, value, output);
}

// Conversion constants are only written; this code has no read for them.
bool TFlowmeter::WriteFrequencyConstant(int value, int output) {
    return WriteParam(kFrequencyConstant, value, output);
}

}  // namespace trelon::wizard
