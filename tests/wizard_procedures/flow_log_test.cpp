// The flow log's number format: 23 characters, a blank or minus sign, 14 decimals and a
// four-digit exponent.
#include <gtest/gtest.h>

#include "flow_log.h"

namespace trelon::wizard::test {
namespace {

TEST(FlowLog, FlowsAreWrittenInTwentyThreeCharacterScientificNotation) {
    const struct {
        double Flow;
        const char* Text;
    } cases[] = {
        {13.0, " 1.30000000000000E+0001"},    {-0.5, "-5.00000000000000E-0001"},
        {0.0, " 0.00000000000000E+0000"},     {130.04567, " 1.30045670000000E+0002"},
        {1.5e-12, " 1.50000000000000E-0012"}, {-2.5e100, "-2.50000000000000E+0100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowLogText(c.Flow).toStdString(), c.Text);
        EXPECT_EQ(FlowLogText(c.Flow).size(), 23);
    }
    EXPECT_EQ(FlowLogPath(QStringLiteral("/rep/"), 123456), QStringLiteral("/rep/123456.logq"));
}

}  // namespace
}  // namespace trelon::wizard::test
