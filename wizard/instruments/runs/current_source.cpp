/*
 * Lists the current source choices and applies one to a TVerificationSetup: the chosen entry sets
 * the source and whether the adapter and the current output are used. For every entry past
 * csWithoutCurrent, it also sets the current range from kRanges.
 */
#include "current_source.h"

#include <algorithm>

#include "operator_dialogs.h"

namespace trelon::wizard {

namespace {

constexpr int kCurrentSlot = 2;
constexpr int kUniversalSlot = 1;

struct TRange {
    int Low, High;
};
// The range of each entry from csInternalSlots on.
constexpr TRange kRanges[] = {{4, 20}, {0, 5}, {0, 20}, {4, 20}};

}  // namespace

const QStringList& CurrentSourceNames() {
    static const QStringList names = {
        QStringLiteral("Без тока"), QStringLiteral("Внутренние слоты"),
        QStringLiteral("Токовый адаптер 0..5"), QStringLiteral("Токовый адаптер 0..20"),
        QStringLiteral("Токовый адаптер 4..20")};
    return names;
}

bool HasCurrentCapableSlot(const std::array<int, fz::kSlots>& slotTypes) {
    return std::any_of(slotTypes.begin(), slotTypes.end(),
                       [](int t) { return t == kUniversalSlot || t == kCurrentSlot; });
}

int ChooseCurrentSource(TVerificationSetup& setup, int index,
                        const std::array<int, fz::kSlots>& slotTypes, TOperatorDialogs& dialogs) {
    if (index < csWithoutCurrent || index >= CurrentSourceNames().size())
        return setup.CurrentSource;
    // Here only type 2 satisfies the internal slots choice, while HasCurrentCapableSlot also
    // accepts type 1; without such a slot the operator is told and no current is used.
    if (index == csInternalSlots &&
        std::find(slotTypes.begin(), slotTypes.end(), kCurrentSlot) == slotTypes.end()) {
        dialogs.Tell(
            QStringLiteral("Нельзя выбрать токовый слот, если \nон не установлен в доп. слоте"));
        index = csWithoutCurrent;
    }
    if (index > csWithoutCurrent) {
        // Example: index csInternalSlots + 1 takes {0, 5}.
        const TRange& range = kRanges[index - csInternalSlots];
        setup.RangeLow = range.Low;
        setup.RangeHigh = range.High;
    }
    setup.CurrentSource = index;
    setup.AdapterMode = index > csInternalSlots;
    setup.CurrentOutputUsed = index > csWithoutCurrent;
    return index;
}

}  // namespace trelon::wizard
