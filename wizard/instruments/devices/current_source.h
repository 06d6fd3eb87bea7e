// The source of the current the verification procedures check, as the flowmeter setup
// page offers it: none, the flowmeter's internal current slots, or a current adapter on a
// pulse output with its range. The choice sets the current range L..H and the two flags
// the procedures and the report read.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

#include "fz_rules.h"

namespace trelon::wizard {

struct TCurrentSourceRow {
    QStringView Name;
    bool SetsRange;  // the range below, or L..H left as they are
    int Low, High;   // mA
};

inline constexpr TCurrentSourceRow kCurrentSources[] = {
    {u"Без тока", false, 0, 0},
    {u"Внутренние слоты", true, 4, 20},
    {u"Токовый адаптер 0..5", true, 0, 5},
    {u"Токовый адаптер 0..20", true, 0, 20},
    {u"Токовый адаптер 4..20", true, 4, 20},
};
inline constexpr int kNoCurrent = 0, kInternalSlots = 1;
// Types of the flowmeter's additional slots that can drive a current.
inline constexpr int kUniversalSlotType = 1, kCurrentSlotType = 2;

struct TCurrentSetup {
    int Source = -1;                  // index in kCurrentSources; -1 until chosen
    int RangeLow = 0, RangeHigh = 0;  // L, H in mA; 0 until set
    bool CurrentOutputUsed = false;   // any source but "Без тока"
    bool AdapterMode = false;         // a current adapter
};

// The texts of the page's list, in index order.
QStringList CurrentSourceNames();

// Whether the flowmeter has an additional slot that can drive a current (universal or
// current): the page offers the choice only then.
bool HasCurrentCapableSlot(const std::array<int, fz::kSlots>& slotTypes);

// Applies the choice of a source to the setup. The internal slots need a current slot:
// without one the choice falls back to "Без тока" and the message for the operator is
// returned; otherwise the result is empty. An index outside the table changes nothing.
QString ChooseCurrentSource(TCurrentSetup& setup, int index,
                            const std::array<int, fz::kSlots>& slotTypes);

}  // namespace trelon::wizard
