// The choice of the current source on the flowmeter setup page: what each entry sets in the
// verification setup, and the refusal of the internal slots on a flowmeter without a
// current slot.
#pragma once

#include <QStringList>
#include <array>

#include "fz_rules.h"
#include "verification_setup.h"

namespace trelon::wizard {

class TOperatorDialogs;

// The list's texts, in index order.
const QStringList& CurrentSourceNames();

// Whether the flowmeter has an additional slot that can drive a current: the page offers
// the choice only then (slot types 1 universal or 2 current).
bool HasCurrentCapableSlot(const std::array<int, fz::kSlots>& slotTypes);

// Sets the setup for the entry chosen and returns the entry in force. The internal slots
// without a current slot (type 2) are refused with a message and give "Без тока"; "Без
// тока" keeps the range; an index outside the list changes nothing.
int ChooseCurrentSource(TVerificationSetup& setup, int index,
                        const std::array<int, fz::kSlots>& slotTypes, TOperatorDialogs& dialogs);

}  // namespace trelon::wizard
