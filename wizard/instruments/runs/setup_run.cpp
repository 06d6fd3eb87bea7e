/*
 * Runs the setup page's exchanges with the flowmeter and reports, as a TSetupOutcome, what the
 * page may enable. ReadChannels gathers the channel data. EnterSetup chains that read with the
 * offer of verification mode and the move to the first channel, while the switch and mode commands
 * act and then read back. Every run that gets through ends in ByMode, which ties Next and the
 * outputs button to the mode cached after the run and keeps Prev enabled.
 */
#include "setup_run.h"

#include "fz_flowmeter.h"
#include "operator_dialogs.h"

namespace trelon::wizard {

namespace {

// The state every run ends in when it went its way: Next and the outputs in verification.
TSetupOutcome ByMode(const TFlowmeter& fz, TChannelsRead channels = {}) {
    // The mode is taken from the cached values, so it is whatever the last read or wait left
    // there.
    const bool verification = fz.Values().Mode == fz::fmVerification;
    return {channels, verification, true, verification, {}};
}

// Brings a flowmeter in working mode into verification mode when the operator agrees.
// False when the change was tried and failed.
bool OfferVerification(TFlowmeter& fz, TOperatorDialogs& dialogs) {
    // Any mode but working, the transition modes included, is left alone and counts as success.
    if (fz.Values().Mode != fz::fmWorking) return true;
    if (!dialogs.Ask(QStringLiteral("Переводим прибор в режим \"поверка\""))) return true;
    // Only a refused write, or a wait that does not reach the mode, counts as failure; declining
    // the question does not.
    if (!fz.WriteMode(true) || !fz.WaitForMode(true)) return false;
    fz.ReadCurrentChannel();
    return true;
}

// Sets the first channel, asking to retry while it fails; false when the operator gives up.
bool SetFirstChannel(TFlowmeter& fz, TOperatorDialogs& dialogs) {
    if (fz.Values().CurrentChannel == 0) return true;
    // The loop ends only when the switch succeeds or the operator declines; each failed switch
    // asks again.
    while (!fz.SetChannel(0))
        if (!dialogs.Ask(QStringLiteral("Для начала запуска поверки по всем каналам\rнеобходимо "
                                        "установить текущим первый канал.\rНе удалось сменить "
                                        "канал. Попробовать еще раз?")))
            return false;
    return true;
}

}  // namespace

QString NotInVerificationHint() {
    return QStringLiteral("Прибор не переведён в режим \"поверка\"");
}

TChannelsRead ReadChannels(TFlowmeter& fz) {
    TChannelsRead read;
    read.CountOk = fz.ReadChannelCount();
    // Without the count nothing else is read, and every other flag stays false.
    if (!read.CountOk) return read;
    fz.ReadCurrentChannel();
    read.AutoCirculationsOk = fz.ReadAutoCirculations();
    read.ZeroOffsetsOk = fz.ReadZeroOffsets();
    read.Ok = fz.ReadMode();
    return read;
}

TSetupOutcome EnterSetup(TFlowmeter& fz, TOperatorDialogs& dialogs) {
    const TChannelsRead channels = ReadChannels(fz);
    if (!channels.Ok) return {channels, false, true, false, {}};
    if (!OfferVerification(fz, dialogs))
        return {channels, false, true, false, NotInVerificationHint()};
    // Giving up on the first channel is not treated as an error: the outcome still follows the
    // mode.
    if (!SetFirstChannel(fz, dialogs)) return ByMode(fz, channels);
    fz.ReadCurrentChannel();
    return ByMode(fz, channels);
}

TSetupOutcome ReadSetupChannels(TFlowmeter& fz) {
    return ByMode(fz, ReadChannels(fz));
}

TSetupOutcome SwitchChannel(TFlowmeter& fz, int channel) {
    fz.SetChannel(channel);
    fz.ReadCurrentChannel();
    return ByMode(fz);
}

TSetupOutcome ChangeMode(TFlowmeter& fz) {
    const int mode = fz.Values().Mode;
    if (ModeCommandEnabled(mode)) {
        const bool toVerification = mode == fz::fmWorking;
        // A failed write or wait skips the channel read, and ByMode then decides Next from the
        // mode that is cached.
        if (fz.WriteMode(toVerification) && fz.WaitForMode(toVerification)) fz.ReadCurrentChannel();
    }
    TSetupOutcome out = ByMode(fz);
    if (!out.Next) out.Hint = NotInVerificationHint();
    return out;
}

QString ModeCommandText(int mode) {
    return mode == fz::fmVerification ? QStringLiteral("Перевести в режим \"рабочий\"")
                                      : QStringLiteral("Перевести в режим \"поверка\"");
}

bool ModeCommandEnabled(int mode) {
    return mode == fz::fmWorking || mode == fz::fmVerification;
}

QString SetupModeText(int mode) {
    static const QString texts[] = {
        QStringLiteral("???"), QStringLiteral("Рабочий"), QStringLiteral("Поверка"),
        QStringLiteral("Переход в рабочий..."), QStringLiteral("Переход в поверку...")};
    // Example: mode 2 gives "Поверка", while 5 or -1 falls back to texts[0].
    return mode >= 0 && mode < int(std::size(texts)) ? texts[mode] : texts[0];
}

}  // namespace trelon::wizard
