// The flowmeter's modes: reading the mode from its two registers, commanding a mode, and
// waiting until the device has reached it.
#include "device_clock.h"
#include "fz_flowmeter.h"
#include "operator_log.h"

namespace trelon::wizard {

using namespace fz;

// Verification sends 2 and working mode sends 1. A working-mode request also saves CurrentChannel
// into RestoreChannel, which WaitForMode sets again after waiting for verification.
bool TFlowmeter::WriteMode(bool verification) {
    if (!IsConnected()) return false;
    if (!Write(kWriteMode, verification ? 2 : 1).Ok()) {
        Log().AddLog(QStringLiteral("Не прошла запись команды смены режима прибора"));
        return false;
    }
    if (!verification) values_.RestoreChannel = values_.CurrentChannel;
    return true;
}

bool TFlowmeter::ReadMode() {
    // Builds a callback that stores the answer's first number in the given field. An answer with
    // no number leaves the field unchanged.
    auto store = [](int& to) {
        return [&to](const TAnswer& a) {
            if (std::optional<double> value = FirstNumber(a)) to = int(*value);
        };
    };
    // A failed read of either register returns false before Mode is updated or ShowMode is
    // emitted.
    if (!Read(kReadModeState, store(values_.ModeState))) return false;
    if (!Read(kReadModeRequest, store(values_.ModeRequest))) return false;
    // A pair that names no mode leaves the mode as it was.
    if (TMode mode = ModeOf(values_.ModeState, values_.ModeRequest); mode != fmUnknown)
        values_.Mode = mode;
    // ShowMode fires with the kept mode even when the pair named no mode.
    emit ShowMode(values_.Mode);
    return true;
}

// The loop runs at least once and reads the mode once per second. With seconds = 10, countdown
// stays at or above 0 until 11 s have passed.
bool TFlowmeter::WaitForMode(bool verification, int seconds) {
    if (!IsConnected()) return false;
    const TMode target = verification ? fmVerification : fmWorking;
    Log().AddLog(verification ? QStringLiteral("Ожидание перевода режима прибора в \"поверка\"")
                              : QStringLiteral("Ожидание перевода режима прибора в \"рабочий\""));
    const qint64 start = clock_.NowMs();
    // A change of linkChanges_ during the wait ends it early.
    const int changes = linkChanges_;
    auto countdown = [&] { return seconds - int((clock_.NowMs() - start) / 1000); };
    do {
        ReadMode();
        clock_.Sleep(1000);
    } while (linkChanges_ == changes && countdown() >= 0 && values_.Mode != target);
    if (values_.Mode == target)
        Log().AddLog(verification ? QStringLiteral("Прибор в \"поверке\"")
                                  : QStringLiteral("Прибор в \"рабочем режиме\""));
    else
        Log().AddLog(QStringLiteral("... досрочное завершение ожидания перевода..."));
    // The saved channel is set again whether or not the target mode was reached.
    if (verification && values_.RestoreChannel != -1) SetChannel(values_.RestoreChannel);
    return values_.Mode == target;
}

}  // namespace trelon::wizard
