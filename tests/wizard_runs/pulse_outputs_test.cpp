// The pulse-outputs dialog's reads and writes against the rig's model: the seven values of
// a write with the channel codes of the choices, the stop at a failed write, and the rows
// the values read give (a code no choice stands for shows none).
#include <gtest/gtest.h>

#include "flowmeter_rig.h"
#include "pulse_outputs.h"

namespace trelon::wizard::test {
namespace {

class PulseOutputsOnRig : public TBoundFlowmeterTest {
  protected:
    void SetUp() override {
        TBoundFlowmeterTest::SetUp();
        ASSERT_TRUE(fz_.ReadChannelCount());
    }
};

TEST_F(PulseOutputsOnRig, AWriteSetsTheSevenValuesOfAPulseOutput) {
    struct TCase {
        TOutputChannel Choice;
        int Output;
        int Code;
    };
    const TCase cases[] = {
        {{0, 2}, 5, 0},  // "Нет" whatever the direction
        {{2, 2}, 2, 6},  // channel 2, "|Q|"
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Output);
        SetHolding(27 + c.Output, 1);
        SetHolding(18 + c.Output, 1);
        ASSERT_EQ(EncodeOutputChannel(c.Choice, fz_.Values().ChannelCount), c.Code);
        ASSERT_TRUE(WritePulseOutput(fz_, c.Output, c.Code));
        const int at = 2 * c.Output;
        EXPECT_EQ(HoldingValue(9 + c.Output), 3);
        EXPECT_EQ(HoldingValue(27 + c.Output), c.Code);
        EXPECT_EQ(HoldingValue(0xC400 + at), 3000);
        EXPECT_EQ(HoldingValue(18 + c.Output), 0);
        EXPECT_EQ(HoldingValue(0xC056 + at), 0);
        EXPECT_EQ(HoldingValue(0xC012 + at), 300);
        EXPECT_EQ(HoldingValue(0xC000 + at), 36000);
    }
}

TEST_F(PulseOutputsOnRig, AFailedWriteStopsTheRest) {
    ASSERT_EQ(Command("fault fz exception 4 reg 0xC404"), "");  // output 2's maximum frequency
    EXPECT_FALSE(WritePulseOutput(fz_, 2, 6));
    EXPECT_EQ(OperationLines(),
              QStringList({QStringLiteral("Запись типа выхода:3 для выхода 3"),
                           QStringLiteral("Запись канала для ун. выхода:6 для выхода 2"),
                           QStringLiteral("Запись максимальной частоты:3000 для выхода 2")}));
}

TEST_F(PulseOutputsOnRig, RowsShowTheValuesRead) {
    SetHolding(27 + 3, 7);   // channel 3, "Q+"
    SetHolding(27 + 5, 13);  // no channel of four
    SetHolding(18 + 3, 1);
    ASSERT_TRUE(ReadAllOutputs(fz_));
    const TOutputRow row = OutputRow(fz_.Values(), 3);
    EXPECT_EQ(row.Channel, (TOutputChannel{3, 0}));
    EXPECT_EQ(row.Level, QStringLiteral("Высокий"));
    EXPECT_EQ(row.Limits, QString::number(HoldingValue(0xC056 + 6)) + u'/' +
                              QString::number(HoldingValue(0xC012 + 6)));
    EXPECT_EQ(OutputRow(fz_.Values(), 5).Channel, std::nullopt);
    EXPECT_EQ(OutputRow(fz_.Values(), 0).Pulse, HoldingValue(9) == 3);

    // The reads stop at the first failure.
    ASSERT_EQ(Command("fault fz exception 2 fn 3 reg 27"), "");
    log_.Lines.clear();
    EXPECT_FALSE(ReadAllOutputs(fz_));
    for (const QString& line : log_.Lines)
        EXPECT_FALSE(line.contains(QStringLiteral("максимальной частоты"))) << line.toStdString();
}

}  // namespace
}  // namespace trelon::wizard::test
