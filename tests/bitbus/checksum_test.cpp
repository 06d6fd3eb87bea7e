#include <gtest/gtest.h>

#include "test_support.h"

namespace trelon::test {
namespace {

struct TChecksumCase {
    TBytes Bytes;
    uint8_t Checksum;
};

TEST(Checksum, IsTheNegatedXorOfTheBytes) {
    const TChecksumCase cases[] = {
        {{}, 0x00},        {{4, 0x45, 0x00}, 0xBF},  // XOR 0x41
        {{3, 0x10}, 0xED},                           // XOR 0x13
        {{0xFF}, 0x01},    {{0x80, 0x80}, 0x00},     // equal bytes cancel
    };
    for (const TChecksumCase& c : cases)
        EXPECT_EQ(TBBExchange::Checksum(c.Bytes), c.Checksum) << c.Bytes.size();
}

TEST(Checksum, OfAFrameWithItsChecksumXorsToTheNegatedChecksum) {
    // What a receiver checks: the XOR over the whole frame and the checksum's negation agree.
    TBytes frame = Frame(bkWriteStr, 0x1201, TVariant("Проба 1"));
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i) x ^= frame[i];
    EXPECT_EQ(uint8_t(x + frame.back()), 0);
}

}  // namespace
}  // namespace trelon::test
