/*
 * Runs the hidden zero calibration command of the flowmeter setup page, with the calibration
 * itself passed in as calibrate.
 */
#include "zero_command.h"

#include "context.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "setup_run.h"

namespace trelon::wizard {

bool CalibrateChannelZero(TVerificationContext& context, TOperatorDialogs& dialogs,
                          const std::function<bool()>& calibrate) {
    TFlowmeter& fz = context.Flowmeter();
    // The current channel is 0-based and shown to the operator 1-based.
    if (!ReadChannels(fz).Ok || !fz.ReadCurrentChannel()) return false;
    const QString number = QString::number(fz.Values().CurrentChannel + 1);
    context.Log().AddLog(QStringLiteral("НАЧАЛО калибровки нуля ") + number);
    dialogs.Tell(QStringLiteral("Подсоедините ИМР к выбранному каналу "));
    const QString retry = QStringLiteral("Ошибка калибровки нуля канала ") + number +
                          QStringLiteral(".\r Попробовать еще раз?");
    // calibrate runs at least once. There is no limit on retries; only the operator declining ends
    // a failing loop.
    while (!calibrate())
        if (!dialogs.Ask(retry)) return false;
    return true;
}

}  // namespace trelon::wizard
