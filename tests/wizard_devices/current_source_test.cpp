// The current-source choice as a rule: the range and flags of each entry against the
// flowmeter's slots, the refusal of the internal slots without a current slot, and when the
// choice is offered at all.
#include <gtest/gtest.h>

#include "current_source.h"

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
        {0, {2, 1}, 0, 0, 5, false, false, false},  // "Без тока": the range kept
        {1, {1, 2}, 1, 4, 20, true, false, false},
        {1, {1, 1}, 0, 0, 5, false, false, true},  // universal slots only
        {2, {0, 0}, 2, 0, 5, true, true, false},
        {3, {1, 0}, 3, 0, 20, true, true, false},
        {4, {1, 0}, 4, 4, 20, true, true, false},
        {5, {2, 0}, 2, 0, 5, true, true, false},   // no such entry: nothing changes
        {-1, {2, 0}, 2, 0, 5, true, true, false},  // none either
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        TCurrentSetup setup{2, 0, 5, true, true};  // "Токовый адаптер 0..5" chosen before
        EXPECT_EQ(ChooseCurrentSource(setup, c.Index, c.Slots),
                  c.Refused
                      ? QStringLiteral(
                            "Нельзя выбрать токовый слот, если \rон не установлен в доп. слоте")
                      : QString());
        EXPECT_EQ(setup.Source, c.InForce);
        EXPECT_EQ(setup.RangeLow, c.Low);
        EXPECT_EQ(setup.RangeHigh, c.High);
        EXPECT_EQ(setup.CurrentOutputUsed, c.Used);
        EXPECT_EQ(setup.AdapterMode, c.Adapter);
    }
}

TEST(CurrentSource, IsOfferedWithAUniversalOrCurrentSlot) {
    EXPECT_TRUE(HasCurrentCapableSlot({0, 1}));
    EXPECT_TRUE(HasCurrentCapableSlot({2, 3}));
    EXPECT_FALSE(HasCurrentCapableSlot({3, 0}));
}

}  // namespace
}  // namespace trelon::wizard::test
