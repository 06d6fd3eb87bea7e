/*
 * Lists the current source table and applies a choice from it to a TCurrentSetup, checking the
 * internal slots against the flowmeter's slot types.
 */
#include "current_source.h"

#include <algorithm>
#include <iterator>

namespace trelon::wizard {

QStringList CurrentSourceNames() {
    QStringList names;
    for (const TCurrentSourceRow& row : kCurrentSources) names << row.Name.toString();
    return names;
}

bool HasCurrentCapableSlot(const std::array<int, fz::kSlots>& slotTypes) {
    return std::any_of(slotTypes.begin(), slotTypes.end(), [](int type) {
        return type == kUniversalSlotType || type == kCurrentSlotType;
    });
}

QString ChooseCurrentSource(TCurrentSetup& setup, int index,
                            const std::array<int, fz::kSlots>& slotTypes) {
    if (index < 0 || index >= int(std::size(kCurrentSources))) return {};
    QString refusal;
    // Only the current slot type counts here, not the universal one that HasCurrentCapableSlot
    // accepts. The choice is rewritten to no current, so the setup still changes.
    if (index == kInternalSlots &&
        std::find(slotTypes.begin(), slotTypes.end(), kCurrentSlotType) == slotTypes.end()) {
        refusal =
            QStringLiteral("Нельзя выбрать токовый слот, если \rон не установлен в доп. слоте");
        index = kNoCurrent;
    }
    const TCurrentSourceRow& row = kCurrentSources[index];
    setup.Source = index;
    if (row.SetsRange) {
        setup.RangeLow = row.Low;
        setup.RangeHigh = row.High;
    }
    // Both flags follow from the table order: 0 is no current, 1 the internal slots, and 2 and
    // above are adapters. For example, index 3 sets both flags true.
    setup.CurrentOutputUsed = index > kNoCurrent;
    setup.AdapterMode = index > kInternalSlots;
    return refusal;
}

}  // namespace trelon::wizard
