/*
 * Binds the current meter to a periodic and a one-shot read of its currents. Both store into
 * currents_ through the shared reading handler, and only a failed one-shot read is logged for the
 * operator.
 */
#include "meters_current.h"

#include "operator_log.h"

namespace trelon::wizard {

using namespace ipt;

TCurrentMeter::TCurrentMeter(TOperatorLog& log, QObject* parent)
    : TMeter(log, kReadCurrentsPeriodic, parent) {}

bool TCurrentMeter::StartReading() {
    if (!IsConnected()) return false;
    return StartPeriodic(StoreReading(currents_), false).Ok();
}

bool TCurrentMeter::ReadCurrents() {
    if (!IsConnected()) return false;
    if (Call(kReadCurrents, {.OnAnswer = StoreReading(currents_)}).Ok()) return true;
    Log().AddLog(QStringLiteral("Не считать значения токов с ИПТ"));
    return false;
}

}  // namespace trelon::wizard
