// The current-source choice: the range and flags of each entry, and the refusal of the
// internal slots on a flowmeter without a current slot.
#include <gtest/gtest.h>

#include "current_source.h"
#include "scripted_dialogs.h"

namespace trelon::wizard::test {
namespace {

TEST(CurrentSource, EachChoiceSetsRangeAndFlags) {
    struct TCase {
        int Index;
        std::array<int, fz::kSlots> Slots;
        int InForce, Low, High;
        bool Used, Adapter, Refused;
    };
    const TCase cases[] = {
        {csWithoutCurrent, {2, 1}, csWithoutCurrent, 0, 5, false, false, false},  // range kept
        {csInternalSlots, {1, 2}, csInternalSlots, 4, 20, true, false, false},
        {csInternalSlots, {1, 1}, csWithoutCurrent, 0, 5, false, false, true},
        {csAdapter0To5, {0, 0}, csAdapter0To5, 0, 5, true, true, false},
        {csAdapter0To20, {1, 0}, csAdapter0To20, 0, 20, true, true, false},
        {csAdapter4To20, {1, 0}, csAdapter4To20, 4, 20, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        TVerificationSetup setup{csAdapter0To5, 0, 5, true, true};
        TScriptedDialogs dialogs;
        EXPECT_EQ(ChooseCurrentSource(setup, c.Index, c.Slots, dialogs), c.InForce);
        EXPECT_EQ(setup.CurrentSource, c.InForce);
        EXPECT_EQ(setup.RangeLow, c.Low);
        EXPECT_EQ(setup.RangeHigh, c.High);
        EXPECT_EQ(setup.CurrentOutputUsed, c.Used);
        EXPECT_EQ(setup.AdapterMode, c.Adapter);
        EXPECT_EQ(dialogs.Messages,
                  c.Refused
                      ? QStringList{QStringLiteral(
                            "Нельзя выбрать токовый слот, если \nон не установлен в доп. слоте")}
                      : QStringList());
    }
}

TEST(CurrentSource, IsOfferedWithAUniversalOrCurrentSlot) {
    EXPECT_TRUE(HasCurrentCapableSlot({0, 1}));
    EXPECT_TRUE(HasCurrentCapableSlot({2, 3}));
    EXPECT_FALSE(HasCurrentCapableSlot({3, 0}));
}

}  // namespace
}  // namespace trelon::wizard::test
