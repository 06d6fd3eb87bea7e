// The work of the flowmeter setup page: reading the channels, entering the page (the
// flowmeter brought into verification mode and to its first channel) and switching the
// channel. Each run reports what the page then enables; the page only shows.
#pragma once

#include <QString>

namespace trelon::wizard {

class TFlowmeter;
class TOperatorDialogs;

// What a reading of the channels gave.
struct TChannelsRead {
    bool CountOk = false;
    bool Ok = false;  // the channel count and the mode were read
    bool AutoCirculationsOk = false;
    bool ZeroOffsetsOk = false;
};

struct TSetupOutcome {
    TChannelsRead Channels;  // of the run's reading of the channels, when it made one
    bool Next = false;
    bool Prev = false;
    bool UniversalOutputs = false;  // "Настроить универсальные выходы"
    QString Hint;                   // empty: none
};

// The hint when the flowmeter did not reach verification mode: nothing may start then.
QString NotInVerificationHint();

// The channel count, the current channel, the autocirculation counts, the zero offsets and
// the mode; Ok when the count and the mode were read.
TChannelsRead ReadChannels(TFlowmeter& fz);

// Reads the channels; a flowmeter in working mode is brought into verification mode when
// the operator agrees, then set to its first channel (the operator may retry a failed
// switch). Next and the outputs button need verification mode; a failed mode change keeps
// Next disabled with NotInVerificationHint. Prev is enabled whatever happened.
TSetupOutcome EnterSetup(TFlowmeter& fz, TOperatorDialogs& dialogs);

// The page's "Считать": reads the channels.
TSetupOutcome ReadSetupChannels(TFlowmeter& fz);

// The channel picked by the operator, read back.
TSetupOutcome SwitchChannel(TFlowmeter& fz, int channel);

// The page's mode command: working mode to verification, verification to working; then the
// wait for the mode and the channel read. Next needs verification mode as after entering,
// with NotInVerificationHint otherwise; Prev is enabled.
TSetupOutcome ChangeMode(TFlowmeter& fz);
// The mode command's caption for the mode, and whether it may run: in working or
// verification mode only.
QString ModeCommandText(int mode);
bool ModeCommandEnabled(int mode);

// The mode as the page shows it: "???", "Рабочий", "Поверка", "Переход в рабочий...",
// "Переход в поверку..." for modes 0 to 4; "???" for any other.
QString SetupModeText(int mode);

}  // namespace trelon::wizard
