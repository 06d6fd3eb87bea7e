/*
 * Tests the text side of the bus: the byte mapping DosToWin, BusTextToUtf8, and AnswerText, which
 * takes an answer payload apart into its text and a result code. Expected texts are compared in
 * UTF-8 after Cp1251ToUtf8, while payloads come from the Dos and Bytes helpers.
 */
#include <gtest/gtest.h>

#include "bus_text.h"
#include "codepage.h"
#include "test_support.h"

namespace trelon::test {
namespace {

TEST(DosToWin, MapsTheRussianLettersOfCodePage866) {
    // Прибор in code page 866 and in Windows-1251.
    EXPECT_EQ(TBBExchange::DosToWin("\x8F\xE0\xA8\xA1\xAE\xE0"), "\xCF\xF0\xE8\xE1\xEE\xF0");
    EXPECT_EQ(Cp1251ToUtf8(TBBExchange::DosToWin("\x8F\xE0\xA8\xA1\xAE\xE0")), "Прибор");
}

// Each mapped range is probed at both ends: 0x80–0xAF go up by 0x40, 0xE0–0xEF up by 0x10, and
// 0xF0 alone becomes 0xA8. Every other byte probed, from ASCII through 0xB0–0xDF to 0xF1–0xFF,
// comes back unchanged.
TEST(DosToWin, ConvertsEachRangeAndLeavesEveryOtherByte) {
    struct TCase {
        int Dos, Win;
    };
    const TCase cases[] = {
        {0x80, 0xC0}, {0xAF, 0xEF},                // А .. п
        {0xE0, 0xF0}, {0xEF, 0xFF},                // р .. я
        {0xF0, 0xA8},                              // Ё
        {0x00, 0x00}, {0x41, 0x41}, {0x7F, 0x7F},  // ASCII stays
        {0xB0, 0xB0}, {0xDF, 0xDF},                // box drawing stays
        {0xF1, 0xF1}, {0xFF, 0xFF},                // ё and the rest stay
    };
    // Each byte is converted as its own one-character string. The result is cast to uint8_t so a
    // high byte is not sign-extended when compared with the int column.
    for (const TCase& c : cases)
        EXPECT_EQ(uint8_t(TBBExchange::DosToWin(std::string(1, char(c.Dos)))[0]), c.Win)
            << std::hex << c.Dos;
}

// The explicit length keeps the embedded NUL in the string; the conversion stops there and drops
// cd.
TEST(BusText, IsUtf8CutAtTheFirstNul) {
    EXPECT_EQ(BusTextToUtf8(Win("Расход")), "Расход");
    EXPECT_EQ(BusTextToUtf8(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(BusTextToUtf8(""), "");
}

// The last byte is dropped as the terminator whatever its value, which is why the Bytes row loses
// its final d. Refusals are recognised only on exact, case-sensitive matches. An empty payload,
// having no terminator, gives bpBad.
TEST(AnswerText, IsThePayloadBeforeItsTerminatorAndKnowsRefusals) {
    struct TCase {
        TBytes Payload;
        TBBParseCode Code;
        std::string Text;  // UTF-8
    };
    const TCase cases[] = {
        {Dos("Прибор"), bpGood, "Прибор"},
        {Dos("Недопустимо"), bpRefused, "Недопустимо"},
        {Dos("Не понимаю такое ..."), bpRefused, "Не понимаю такое ..."},
        {Dos("Not implemented"), bpRefused, "Not implemented"},
        {Dos("not implemented"), bpGood, "not implemented"},   // case counts
        {Dos("Недопустимо!"), bpGood, "Недопустимо!"},         // matched whole
        {Bytes("Not implemented"), bpGood, "Not implemente"},  // the last byte is the terminator
        {{0}, bpGood, ""},
        {{}, bpBad, ""},  // not even a terminator
    };
    for (const TCase& c : cases) {
        std::string text;
        EXPECT_EQ(TBBExchange::AnswerText(c.Payload, text), c.Code) << c.Text;
        // AnswerText leaves the text in Windows-1251, so it is converted to UTF-8 for comparison.
        EXPECT_EQ(Cp1251ToUtf8(text), c.Text);
    }
}

}  // namespace
}  // namespace trelon::test
