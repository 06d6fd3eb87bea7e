// The verification context's current source: the range and the flags each choice sets, and
// the internal slots refused when the flowmeter has no current slot.
#include <algorithm>

#include "rig_devices_fixture.h"

namespace trelon::wizard::test {
namespace {

TEST_F(RigDevices, TheCurrentSourceSetsTheRangeAndTheFlags) {
    ASSERT_TRUE(fz_.ReadSlots());  // slot 1 a current slot
    context_.SetRangeLow(7);
    context_.SetRangeHigh(9);
    struct TCase {
        int Index;
        int Low, High;
        bool Used, Adapter;
    };
    const TCase cases[] = {
        {0, 7, 9, false, false},  // "Без тока" leaves the range
        {1, 4, 20, true, false}, {2, 0, 5, true, true},  {3, 0, 20, true, true},
        {4, 4, 20, true, true},  {5, 4, 20, true, true},  // no such choice: nothing changes
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(context_.SelectCurrentSource(c.Index), QString());
        const TCurrentSetup& s = context_.Current();
        EXPECT_EQ(s.Source, std::min(c.Index, 4));
        EXPECT_EQ(std::pair(s.RangeLow, s.RangeHigh), std::pair(c.Low, c.High));
        EXPECT_EQ(s.CurrentOutputUsed, c.Used);
        EXPECT_EQ(s.AdapterMode, c.Adapter);
    }
}

TEST_F(RigDevices, TheInternalSlotsNeedACurrentSlot) {
    rig::TRegisterBank& bank = rig_.Flowmeter().Bank();
    bank.Set(rig::TArea::Holding, 7, 1);  // universal
    bank.Set(rig::TArea::Holding, 8, 3);  // discrete
    ASSERT_TRUE(fz_.ReadSlots());
    ASSERT_EQ(context_.SelectCurrentSource(2), QString());
    EXPECT_EQ(context_.SelectCurrentSource(1),
              QStringLiteral("Нельзя выбрать токовый слот, если \rон не установлен в доп. слоте"));
    const TCurrentSetup& s = context_.Current();
    EXPECT_EQ(s.Source, kNoCurrent);
    EXPECT_FALSE(s.CurrentOutputUsed);
    EXPECT_FALSE(s.AdapterMode);
    EXPECT_EQ(std::pair(s.RangeLow, s.RangeHigh), std::pair(0, 5));  // as the adapter left it
}

}  // namespace
}  // namespace trelon::wizard::test
