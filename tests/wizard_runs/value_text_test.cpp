// Numbers as the pages show them: at most three decimals, no trailing zeros, no "-0".
#include <gtest/gtest.h>

#include "value_text.h"

namespace trelon::wizard::test {
namespace {

TEST(DecimalText, ShowsAtMostThreeDecimalsWithoutTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {0.03, "0.03"}, {-0.5, "-0.5"},       {4.0016, "4.002"},
        {0, "0"},       {-0.0004, "0"}, {1234567, "1234567"}, {4294967295.0, "4294967295"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DecimalText(value), QString::fromLatin1(text));
}

}  // namespace
}  // namespace trelon::wizard::test
