// A prism's settings against the rig's model: written in their order with a stop at the
// first failure, read for the four channels with a failed read leaving its setting; the
// comparator choice of a voltage.
#include <gtest/gtest.h>

#include <cmath>

#include "flowmeter_rig.h"
#include "prism_settings.h"

namespace trelon::wizard::test {
namespace {

class PrismsOnRig : public TBoundFlowmeterTest {};

TEST_F(PrismsOnRig, SettingsAreWrittenInTheirOrderUntilOneFails) {
    const TPrismSettings prism{QStringLiteral("П-2"), 5, 3, 1, true};
    ASSERT_TRUE(WritePrismSettings(fz_, 1, prism));
    EXPECT_EQ(OperationLines(), QStringList({
                                    QStringLiteral("Запись напряжения компаратора:5 для канала 2"),
                                    QStringLiteral("Запись амплитуды:3 для канала 2"),
                                    QStringLiteral("Запись чувствительность:1 для канала 2"),
                                    QStringLiteral("Запись инверсии:1 для канала 2"),
                                }));
    EXPECT_EQ(HoldingValue(0xC238 + 2), 5);
    EXPECT_EQ(HoldingValue(304 + 1), 3);
    EXPECT_EQ(HoldingValue(248 + 1), 1);
    EXPECT_EQ(HoldingValue(252 + 1), 1);

    ASSERT_EQ(Command("fault fz exception 4 fn 6 reg 306"), "");  // channel 3's amplitude
    log_.Lines.clear();
    EXPECT_FALSE(WritePrismSettings(fz_, 2, prism));
    EXPECT_EQ(OperationLines(), QStringList({
                                    QStringLiteral("Запись напряжения компаратора:5 для канала 3"),
                                    QStringLiteral("Запись амплитуды:3 для канала 3"),
                                }));
    EXPECT_EQ(HoldingValue(248 + 2), 0);  // sensitivity and inversion never written
    EXPECT_EQ(HoldingValue(252 + 2), 0);
    log_.Lines.clear();
    EXPECT_FALSE(WritePrismSettings(fz_, 4, prism));  // no such channel
    EXPECT_TRUE(log_.Lines.isEmpty());
}

TEST_F(PrismsOnRig, AReadSetsEachSettingItCouldRead) {
    SetHolding(0xC238, 2.5);
    SetHolding(0xC238 + 2, 3.5);
    SetHolding(304 + 3, 2);
    SetHolding(252 + 1, 1);
    ASSERT_EQ(Command("fault fz exception 2 fn 3 reg 248"), "");  // the sensitivities
    TPrisms prisms;
    prisms[0].Sensitivity = 1;
    ReadPrismSettings(fz_, prisms);
    EXPECT_EQ(prisms[0].Comparator, 2);
    EXPECT_EQ(prisms[1].Comparator, 4);
    EXPECT_EQ(prisms[3].Amplitude, 2);
    EXPECT_TRUE(prisms[1].Inversion);
    EXPECT_FALSE(prisms[0].Inversion);
    EXPECT_EQ(prisms[0].Sensitivity, 1);  // as it was
}

TEST(ComparatorIndex, RoundsHalvesToEvenWithinTheChoices) {
    const std::pair<double, int> cases[] = {
        {2.5, 2}, {3.5, 4}, {0.49, 0}, {4.51, 5}, {-0.5, 0}, {5.5, -1}, {-0.51, -1}, {NAN, -1},
    };
    for (const auto& [voltage, index] : cases)
        EXPECT_EQ(ComparatorIndex(voltage), index) << voltage;
}

}  // namespace
}  // namespace trelon::wizard::test
