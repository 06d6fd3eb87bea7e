// The values BBComMaster makes of a client's arguments before anything is queued.
#include <gtest/gtest.h>

#include "bb_call_values.h"

namespace trelon {
namespace {

// Turns each element into an int with ToInt, so arrays of any integer element type can be compared
// with a plain vector.
std::vector<int> Bytes(const TVariant& v) {
    std::vector<int> out;
    for (const TVariant& b : v.Items()) out.push_back(int(b.ToInt()));
    return out;
}

// Builds a one-dimensional array of the given element type from plain ints.
TVariant Codes(TVarType elem, std::vector<int> codes) {
    std::vector<TVariant> items;
    for (int c : codes) items.push_back(TVariant::OfInt(elem, c));
    return TVariant::Array(elem, std::move(items));
}

// The body holds one 0x20 byte per byte of record size, followed by a zero. Codes 4 and 2 give 4 +
// 2 = 6 spaces, and code 17 gives 1. A scalar code is accepted as well as an array.
TEST(BBCallValues, ArchiveBodyOfBankOneAndCodesFourAndTwo) {
    TVariant body = ArchiveBody(1, 0x1234, Codes(vtInteger, {4, 2}));
    EXPECT_EQ(body.Type(), vtArray | vtByte);
    EXPECT_EQ(Bytes(body),
              (std::vector<int>{24, 0x12, 0x34, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0}));
    // Bank 0 reads with 8; only bits 0-15 of the address travel.
    EXPECT_EQ(Bytes(ArchiveBody(0, 0xABCD0102u, TVariant::OfInt(vtSmallint, 17))),
              (std::vector<int>{8, 0x01, 0x02, 0x20, 0}));
}

// An array of codes adds up the size of each code: 2 + 4 + 1 = 7 and 4 + 4 = 8. A one-dimensional
// integer array with no elements gives 0.
TEST(BBCallValues, ArchiveRecordSizeByTypeCodes) {
    struct {
        TVariant DataType;
        int Size;
    } cases[] = {
        {TVariant(2), 2},
        {TVariant(18), 2},
        {TVariant(3), 4},
        {TVariant(4), 4},
        {TVariant(19), 4},
        {TVariant(17), 1},
        {TVariant(5), 1},
        {Codes(vtByte, {2, 3, 17}), 7},
        {Codes(vtSmallint, {19, 19}), 8},
        // Anything else stands for the single code 18.
        {TVariant("4"), 2},
        {TVariant(2.0), 2},
        {TVariant::Omitted(), 2},
        {TVariant::Array(vtVariant, {TVariant(4)}), 2},
        {TVariant::Array(vtInteger, {TVarBound{0, 2}, TVarBound{0, 2}}), 2},
        {Codes(vtInteger, {}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveRecordSize(c.DataType), c.Size) << c.DataType.Debug();
}

// With no codes the record size is 0, and the body is refused.
TEST(BBCallValues, ArchiveOfNoBytesIsRefused) {
    EXPECT_THROW(ArchiveBody(0, 0, Codes(vtInteger, {})), EBBRequestError);
}

TEST(BBCallValues, InitIsTheExchangeOfBytes45And00) {
    EXPECT_EQ(Bytes(InitBody()), (std::vector<int>{0x45, 0x00}));
    EXPECT_EQ(kInitParAddr, 0x4500);
}

// Items of a vtVariant array are converted to bytes. An array whose lower bound is 5 is rebased to
// 0, and an empty byte array passes.
TEST(BBCallValues, ByteArraysFromAnyIntegerArray) {
    TVariant fromVariants =
        ByteArrayValue(TVariant::Array(vtVariant, {TVariant(1), TVariant::OfInt(vtByte, 255)}));
    EXPECT_EQ(fromVariants.Type(), vtArray | vtByte);
    EXPECT_EQ(Bytes(fromVariants), (std::vector<int>{1, 255}));
    TVariant shifted = TVariant::Array(vtInteger, {TVarBound{5, 2}});
    shifted[5] = TVariant(7);
    shifted[6] = TVariant(0);
    TVariant rebased = ByteArrayValue(shifted);
    EXPECT_EQ(rebased.LowBound(), 0);
    EXPECT_EQ(Bytes(rebased), (std::vector<int>{7, 0}));
    EXPECT_EQ(ByteArrayValue(TVariant::Array(vtByte, std::vector<TVariant>{})).Size(), 0u);
}

// Refused: scalars, strings, two-dimensional arrays, values outside 0 to 255, and items that are
// not integers.
TEST(BBCallValues, ValuesThatAreNoByteArraysAreRefused) {
    const TVariant refused[] = {
        TVariant(5),
        TVariant("01 02"),
        TVariant::Array(vtByte, {TVarBound{0, 2}, TVarBound{0, 2}}),
        Codes(vtInteger, {1, 256}),
        Codes(vtInteger, {-1}),
        TVariant::Array(vtVariant, {TVariant(1.5)}),
        TVariant::Array(vtVariant, {TVariant("1")}),
    };
    for (const TVariant& v : refused) EXPECT_THROW(ByteArrayValue(v), EBBRequestError) << v.Debug();
}

// Text is accepted only if Windows-1251 can hold every character. Cyrillic, № and ё pass. The
// Japanese text fails. € exists in Windows-1251 but U+0100 does not, so the third string is
// refused.
TEST(BBCallValues, LineTextsAreThoseWindows1251Holds) {
    EXPECT_EQ(LineText("Прибор №5, ёлка?"), "Прибор №5, ёлка?");
    EXPECT_THROW(LineText("日本"), EBBRequestError);
    EXPECT_THROW(LineText("a€b\u0100"), EBBRequestError);
}

}  // namespace
}  // namespace trelon
