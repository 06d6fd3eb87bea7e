// The modem's words and the modem props, without a port.
#include <gtest/gtest.h>

#include "transports/modem/modem_answer.h"
#include "transports/modem/modem_props.h"

namespace trelon::test {
namespace {

// The reply's text is passed as its raw bytes.
TModemAnswer AnswerTo(const std::string& reply) {
    return BufToModemAnswer(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
}

// Name becomes the suffix of each test's name in the table below.
struct TWordCase {
    const char* Name;
    const char* Reply;
    TModemAnswer Answer;
    int32_t State;
};

class ModemWords : public ::testing::TestWithParam<TWordCase> {};

// Words are found anywhere in the reply and in any case, in the table's order: an echoed
// command before the result, "NO CARRIER" before the "CARRIER" it contains, "OK" before all.
TEST_P(ModemWords, GiveTheirAnswerAndState) {
    const TWordCase& c = GetParam();
    EXPECT_EQ(AnswerTo(c.Reply), c.Answer);
    // The state number comes from the answer alone, not from the reply text.
    EXPECT_EQ(ModemAnswerState(c.Answer), c.State);
}

// "SplitWord" shows that part of a word counts as nothing, and "OKBeforeBusy" shows that OK wins
// over a word that comes after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemWords,
    ::testing::Values(TWordCase{"Nothing", "", maNone, 17},
                      TWordCase{"Garbage", "garbage\r\n", maNone, 17},
                      TWordCase{"EchoThenOK", "AT E0 V1\r\r\nOK\r\n", maOK, 17},
                      TWordCase{"ConnectInLowerCase", "\r\nconnect 9600\r\n", maConnect, 7},
                      TWordCase{"NoCarrier", "\r\nNO CARRIER\r\n", maNoCarrier, 8},
                      TWordCase{"Carrier", "\r\nCARRIER 28800\r\n", maCarrier, 7},
                      TWordCase{"Error", "\r\nERROR\r\n", maError, 4},
                      TWordCase{"NoDialtone", "\r\nNO DIALTONE\r\n", maNoDialtone, 9},
                      TWordCase{"BusyMixedCase", "\r\nBusy\r\n", maBusy, 10},
                      TWordCase{"NoAnswer", "\r\nNO ANSWER\r\n", maNoAnswer, 11},
                      TWordCase{"SplitWord", "NO C", maNone, 17},
                      TWordCase{"OKBeforeBusy", "\r\nOK\r\nBUSY\r\n", maOK, 17}),
    [](const ::testing::TestParamInfo<TWordCase>& info) { return std::string(info.param.Name); });

// The pieces are added one at a time, and after each one Take() is called until maNone, so a word
// is counted as soon as it is complete and an unfinished tail waits for the next piece.
std::vector<TModemAnswer> WordsOf(const std::vector<std::string>& pieces) {
    TModemReply reply;
    std::vector<TModemAnswer> words;
    for (const std::string& piece : pieces) {
        reply.Add(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
        for (TModemAnswer a = reply.Take(); a != maNone; a = reply.Take()) words.push_back(a);
    }
    return words;
}

// A reply read in pieces (the modem paused between them): each word once, in the order it
// came, also one split between two pieces.
TEST(ModemReply, FindsWordsInTheOrderTheyCameAcrossPieces) {
    // The answer values from maOK to maCarrier are walked as integers, and each word is cut at
    // every position from 0 to its length. For "BUSY" cut at 2, "\r\nBU" and then "SY\r\n" must
    // give one maBusy; cuts 0 and 4 put the whole word in one piece.
    for (int32_t word = maOK; word <= maCarrier; ++word) {
        const std::string text = ModemAnswerText(word);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(text + " cut at " + std::to_string(cut));
            EXPECT_EQ(WordsOf({"\r\n" + text.substr(0, cut), text.substr(cut) + "\r\n"}),
                      std::vector{TModemAnswer(word)});
        }
    }
    struct TCase {
        const char* Name;
        std::vector<std::string> Pieces;
        std::vector<TModemAnswer> Words;
    };
    for (const TCase& c : {
             // Read in pieces, both words come out in order, where BufToModemAnswer on the whole
             // reply gives only OK.
             TCase{"a stray OK, then the result", {"\r\nOK\r\nBU", "SY\r\n"}, {maOK, maBusy}},
             TCase{"lower case across pieces", {"\r\nconn", "ect 9600\r\n"}, {maConnect}},
             TCase{"a long banner first",
                   {std::string(5000, '~') + "NO DIAL", "TONE"},
                   {maNoDialtone}},
             TCase{"no carrier, then carrier",
                   {"NO CARRIER\r\nCARRIER 2400"},
                   {maNoCarrier, maCarrier}},
             TCase{"an unfinished word", {"\r\nNO C"}, {}},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WordsOf(c.Pieces), c.Words);
    }
}

TEST(ModemWords, TextsForErrorRecords) {
    // maNone has a text of its own for error records, while the words give their own spelling.
    EXPECT_EQ(ModemAnswerText(maNone), "Модем не отвечает");
    EXPECT_EQ(ModemAnswerText(maBusy), "BUSY");
    EXPECT_EQ(ModemAnswerText(maNoDialtone), "NO DIALTONE");
}

TVariant Props(std::vector<TVariant> items) {
    return TVariant::Array(vtVariant, std::move(items));
}

// A valid array of 16 elements: port, speed code, hardware flow, answer timeout and minimum gap
// unit at 1 to 5, then init, pulse, phone, dial timeout in seconds, attempts and pause in seconds
// at 7 to 12.
std::vector<TVariant> Good() {
    return {TVariant(2),    TVariant("COM3"),      TVariant(3),  TVariant(1),
            TVariant(1500), TVariant(4),           TVariant(0),  TVariant("ATZ"),
            TVariant(true), TVariant("8-812-555"), TVariant(45), TVariant(3),
            TVariant(10),   TVariant(false),       TVariant(0),  TVariant(false)};
}

TEST(ModemProps, TakesEveryElementWithSecondsAsMilliseconds) {
    std::optional<TModemProps> p = ParseModemProps(Props(Good()), nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Line.PortName, "COM3");
    EXPECT_EQ(p->Line.SpeedCode, 3);
    EXPECT_TRUE(p->Line.HardwareFlow);
    EXPECT_EQ(p->Line.AnswerTimeout, 1500);
    EXPECT_EQ(p->Line.MinGapUnit, 4);
    EXPECT_EQ(p->InitString, "ATZ");
    EXPECT_TRUE(p->PulseDial);
    EXPECT_EQ(p->Phone, "8-812-555");
    // Seconds become milliseconds: 45 gives 45000, and the pause of 10 gives 10000.
    EXPECT_EQ(p->DialTimeout, 45000);
    EXPECT_EQ(p->DialAttempts, 3);
    EXPECT_EQ(p->RedialPause, 10000);
}

TEST(ModemProps, RefusesBadArrays) {
    struct TCase {
        const char* Name;
        int Index;  // -1: cut the array to 12 elements
        TVariant Value;
    };
    for (const TCase& c :
         {TCase{"kind 0", 0, TVariant(0)}, TCase{"speed 8", 2, TVariant(8)},
          TCase{"too short", -1, TVariant()}, TCase{"CR in the phone", 9, TVariant("123\rATH0")},
          TCase{"LF in the init string", 7, TVariant("ATZ\n")},
          TCase{"dial timeout 0", 10, TVariant(0)},
          TCase{"dial timeout huge", 10, TVariant(100000)},
          TCase{"attempts below 0", 11, TVariant(-1)}, TCase{"pause below 0", 12, TVariant(-5)},
          TCase{"phone not text", 9, TVariant::Array(vtVariant, {TVariant(1)})},
          // The commands would not fit in a task: cut, they would go out without their end.
          TCase{"init string too long", 7, TVariant(std::string(kMaxInitStringLength + 1, 'S'))},
          TCase{"phone too long", 9, TVariant(std::string(kMaxPhoneLength + 1, '1'))}}) {
        SCOPED_TRACE(c.Name);
        std::vector<TVariant> items = Good();
        // Cutting to 12 elements drops the pause at index 12, while the 13 elements at the end are
        // accepted, so elements 0 to 12 are required.
        if (c.Index < 0)
            items.resize(12);
        else
            items[size_t(c.Index)] = c.Value;
        std::string error;
        EXPECT_FALSE(ParseModemProps(Props(items), &error));
        // Each refusal must also fill in the error text.
        EXPECT_FALSE(error.empty());
    }
    // The longest that fit, and elements 13 to 15 (not used) left out.
    std::vector<TVariant> items = Good();
    items[7] = TVariant(std::string(kMaxInitStringLength, 'S'));
    items[9] = TVariant(std::string(kMaxPhoneLength, '1'));
    std::optional<TModemProps> longest = ParseModemProps(Props(items), nullptr);
    ASSERT_TRUE(longest);
    // The longest init string plus one byte fills a task exactly; for the phone, "ATDT" plus the
    // phone plus CR does, so the phone may be five bytes shorter than the capacity.
    EXPECT_EQ(longest->InitString.size() + 1, size_t(kTaskDataCapacity));
    EXPECT_EQ(("ATDT" + longest->Phone + "\r").size(), size_t(kTaskDataCapacity));
    items.resize(13);
    EXPECT_TRUE(ParseModemProps(Props(items), nullptr));
    // A value that is not an array is refused, and a null error pointer is allowed.
    EXPECT_FALSE(ParseModemProps(TVariant(5), nullptr));
}

}  // namespace
}  // namespace trelon::test
