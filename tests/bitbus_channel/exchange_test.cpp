// Requests on a virtual line against an instrument played by the test: the envelope of each
// line type, retries, broken and late answers, withdrawal mid-exchange, a lost port.
#include <gtest/gtest.h>

#include "bb_exchange.h"
#include "channel_fixture.h"

namespace trelon::test {
namespace {

struct TEnvelopeCase {
    const char* Name;
    int LineType;
    TBBKind Kind;
    int32_t ParAddr;
    TVariant Value;
    TBytes Request;  // as it must appear on the line
    TBytes Answer;   // as the instrument sends it
    TVariant Expected;
};

class EnvelopeTest : public ChannelTest, public ::testing::WithParamInterface<TEnvelopeCase> {};

TEST_P(EnvelopeTest, RequestAndAnswerTravelInTheLinesEnvelope) {
    const auto& c = GetParam();
    OpenDevice();
    auto channel = OpenChannel(c.LineType);
    ASSERT_TRUE(channel);
    channel->AddRequest(Task(c.Kind, c.ParAddr, c.Value));
    EXPECT_EQ(DeviceRead(c.Request.size()), c.Request);
    DeviceWrite(c.Answer);
    auto report = owner_->NextReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Result, bbcOK);
    EXPECT_EQ(report->Task.ParAddr, c.ParAddr);
    EXPECT_EQ(report->Value.Type(), c.Expected.Type());
    EXPECT_EQ(report->Value, c.Expected);
}

TVariant Bytes(std::vector<int32_t> values) {
    std::vector<TVariant> items;
    for (int32_t v : values) items.push_back(TVariant::OfInt(vtByte, v));
    return TVariant::Array(vtByte, std::move(items));
}

INSTANTIATE_TEST_SUITE_P(Lines, EnvelopeTest,
                         ::testing::Values(TEnvelopeCase{"rs232_read",
                                                         bbcRS232,
                                                         bkReadInt,
                                                         0x10FF,
                                                         {},
                                                         {0, 0, 3, 0x10, 0xED},
                                                         TBytes{0, '4', '2', 0},
                                                         TVariant(int32_t{42})},
                                           // A Run goes in the same envelope as every other kind.
                                           TEnvelopeCase{"rs232_run",
                                                         bbcRS232,
                                                         bkRun,
                                                         0x00FF,
                                                         {},
                                                         {0, 0, 3, 0x00, 0xFD},
                                                         [] {
                                                             TBytes b{0};
                                                             auto t = Text("Reset Watch Dog");
                                                             b.insert(b.end(), t.begin(), t.end());
                                                             return b;
                                                         }(),
                                                         TVariant()},
                                           TEnvelopeCase{"rs422_read",
                                                         bbcRS422,
                                                         bkReadInt,
                                                         0x10FF,
                                                         {},
                                                         {5, 3, 0x10, 0xED},
                                                         AddressedAnswer(5, Text("-7")),
                                                         TVariant(int32_t{-7})},
                                           TEnvelopeCase{
                                               "rs485_str",
                                               bbcRS485,
                                               bkReadStr,
                                               0x2001,
                                               {},
                                               {5, 4, 0x20, 0x01, 0xDB},
                                               // A stray byte before the address is skipped.
                                               [] {
                                                   TBytes b{0x77};
                                                   auto a = AddressedAnswer(5, Text("abc"));
                                                   b.insert(b.end(), a.begin(), a.end());
                                                   return b;
                                               }(),
                                               TVariant("abc")},
                                           TEnvelopeCase{"rs485_exchange",
                                                         bbcRS485,
                                                         bkExchange,
                                                         0,
                                                         Bytes({0x10}),
                                                         {5, 3, 0x10, 0xED},
                                                         AddressedAnswer(5, {1, 2, 0}),
                                                         Bytes({1, 2, 0})}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace trelon::test
