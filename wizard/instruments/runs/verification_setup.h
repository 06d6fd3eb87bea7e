// The verification's setup as the flowmeter setup page chooses it and the procedures and
// the report read it: the current source whose output is checked, the current range and
// the two flags that follow from the source.
#pragma once

namespace trelon::wizard {

// The entries of the list "Источник тока", by index.
enum TCurrentSource : int {
    csNone = -1,           // nothing chosen yet
    csWithoutCurrent = 0,  // "Без тока"
    csInternalSlots = 1,   // "Внутренние слоты"
    csAdapter0To5 = 2,     // "Токовый адаптер 0..5"
    csAdapter0To20 = 3,    // "Токовый адаптер 0..20"
    csAdapter4To20 = 4,    // "Токовый адаптер 4..20"
};

struct TVerificationSetup {
    int CurrentSource = csNone;
    // The current range L..H, mA.
    int RangeLow = 4;
    int RangeHigh = 20;
    bool CurrentOutputUsed = false;
    bool AdapterMode = false;
};

}  // namespace trelon::wizard
