/*
 * Builds the question asking the operator to connect a channel (shown one-based) and, when used,
 * its current output.
 */
#include "connection_prompt.h"

#include "current_source.h"

namespace trelon::wizard {

namespace {

// Adapter mode wins; otherwise slot 1 is checked before slot 2, so two current slots name slot 1.
// Empty when neither applies.
QString CurrentPart(const TCurrentSetup& current, const std::array<int, 2>& slotTypes) {
    if (current.AdapterMode)
        return QStringLiteral(
            ",\rподключите нужный выход к токовому адаптеру,\r"
            "подключите токовый адаптер ко входу ИПТ №");
    for (int slot = 0; slot < 2; ++slot)
        if (slotTypes[size_t(slot)] == kCurrentSlotType)
            return QStringLiteral(",\rподключите токовый выход слота %1 ко входу ИПТ №")
                .arg(slot + 1);
    return {};
}

}  // namespace

QString ConnectionPrompt(int channel, const TCurrentSetup& current,
                         const std::array<int, 2>& slotTypes, int meterInput) {
    QString text = QStringLiteral("Подключите канал %1 расходомера к ИМР").arg(channel + 1);
    if (!current.CurrentOutputUsed)
        return text + QStringLiteral(".\r(токовый выход не задействован)");
    const QString part = CurrentPart(current, slotTypes);
    // An empty current part also drops the meter input number.
    return part.isEmpty() ? text : text + part + QString::number(meterInput);
}

}  // namespace trelon::wizard
