// The flowmeter's nine outputs as the pulse-outputs dialog reads and writes them: all of
// them read at once, one output written with the fixed pulse configuration, and the texts
// of one output's row.
#pragma once

#include <QString>
#include <optional>

#include "outputs_channel_code.h"

namespace trelon::wizard {

class TFlowmeter;
struct TFlowmeterValues;

// Output 0 is the main output, 1 to 4 and 5 to 8 the universal outputs of slots 1 and 2.
inline constexpr int kSlotOutputs = 4;

// The output types, universal-output channels, maximum frequencies, levels and the lower
// and upper current limits, each only while the reads before it succeeded; true when all
// did.
bool ReadAllOutputs(TFlowmeter& fz);

// Makes the output a pulse output of the channel code: type 3, the channel, 3000 Hz, level
// low, currents 0 and 300, conversion constant 36000, each only while the writes before it
// succeeded; true when all did.
bool WritePulseOutput(TFlowmeter& fz, int output, int channelCode);

// One output's row in the dialog as the values last read give it.
struct TOutputRow {
    bool Pulse = false;                     // the check box: type 3
    std::optional<TOutputChannel> Channel;  // empty: a code no choice stands for ("???")
    QString MaxFrequency;
    QString Level;   // "Низкий", "Высокий", "???"
    QString Limits;  // lower "/" upper
};
TOutputRow OutputRow(const TFlowmeterValues& values, int output);

// The text of the column "Кр": the conversion constant every write sets.
QString ConversionConstantText();

}  // namespace trelon::wizard
