#include "current_source.h"

#include <algorithm>
#include <iterator>

namespace trelon::wizard {

QString ChooseCurrentSource(TCurrentSetup& setup, int index,
                            const std::array<int, fz::kSlots>& slotTypes) {
    if (index < 0 || index >= int(std::size(kCurrentSources))) return {};
    QString refusal;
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
    setup.CurrentOutputUsed = index > kNoCurrent;
    setup.AdapterMode = index > kInternalSlots;
    return refusal;
}

}  // namespace trelon::wizard
