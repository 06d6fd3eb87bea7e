// Requests on a virtual line against an instrument played by the test: the envelope of each
// line type, retries, broken and late answers, withdrawal mid-exchange, a lost port.
#include <gtest/gtest.h>

#include <cmath>

#include "bb_exchange.h"
#include "channel_fixture.h"

namespace trelon::test {
namespace {

// One row of the parameterised envelope test. LineType, Kind, ParAddr and Value build the request.
// Request is compared byte for byte with what the device end reads. Answer is written back to the
// channel. Expected must match the reported value in both variant type and value.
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

// gtest calls this overload when it prints a parameter in a failure message, so a failing row
// shows its Name instead of a dump of its fields.
void PrintTo(const TEnvelopeCase& c, std::ostream* os) {
    *os << c.Name;
}

class EnvelopeTest : public ChannelTest, public ::testing::WithParamInterface<TEnvelopeCase> {};

// The request is read at the device end before the answer is written, so the answer can never
// reach the channel before the channel has sent. NextReport then waits for the report the channel
// delivers to the fixture's owner.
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
    // The type is checked on its own, so a wrong variant type is reported as its own failure
    // rather than only as an unequal value.
    EXPECT_EQ(report->Value.Type(), c.Expected.Type());
    EXPECT_EQ(report->Value, c.Expected);
}

// Builds a vtByte array, one OfInt(vtByte, v) element per input. It serves both as the Exchange
// body and as the expected reply of the rs485_exchange row.
TVariant Bytes(std::vector<int32_t> values) {
    std::vector<TVariant> items;
    for (int32_t v : values) items.push_back(TVariant::OfInt(vtByte, v));
    return TVariant::Array(vtByte, std::move(items));
}

// Each instance is named after its row's Name. RS232 requests begin with two zero bytes and RS232
// answers with one zero byte. RS422 and RS485 requests begin with the instrument address 5, and
// their answers come from AddressedAnswer for that address. In the exchange row the body bytes go
// out as given with ParAddr 0. The answer payload, trailing zero included, comes back as a byte
// array.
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
                                                             // The Run answer has the same shape as the RS232
                                                             // read answer: a zero byte and then text. Expected
                                                             // is an empty TVariant because a Run yields no
                                                             // value.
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
                                                   // The leading 0x77 makes the channel look for
                                                   // address 5 instead of taking the first byte it
                                                   // receives as the address.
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

// Shorthand for an answer from the given address whose payload is the bytes Text makes of the
// string.
TBytes Answer(uint8_t address, const std::string& text) {
    return AddressedAnswer(address, Text(text));
}

// Covers both initialisation addresses in turn on one channel. The same frame is expected twice,
// each time answered with "Initializing...". The report comes only after the finishing text has
// arrived, whichever address that text carries.
TEST_F(ChannelTest, InitialisationIsSentTwiceAndEndsWithTheFinishedText) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS485);
    ASSERT_TRUE(channel);
    struct TCase {
        int32_t ParAddr;
        TBytes Request;
        uint8_t EndFrom;  // 0x4500 ends from address 0, 0x5400 from the instrument
    };
    for (const TCase& c :
         {TCase{0x4500, {5, 4, 0x45, 0x00, 0xBF}, 0}, TCase{0x5400, {5, 4, 0x54, 0x00, 0xB0}, 5}}) {
        channel->AddRequest(Task(bkRun, c.ParAddr));
        for (int i = 0; i < 2; ++i) {
            // ASSERT stops the case at once if the channel sends anything else. The second frame
            // is read only after the first answer has been written.
            ASSERT_EQ(DeviceRead(c.Request.size()), c.Request);
            DeviceWrite(Answer(5, "Initializing..."));
        }
        // The finishing text is written only once WaitDelivered returns. This keeps it apart from
        // the second progress answer.
        WaitDelivered();
        // The channel now waits up to 40 s for the end.
        DeviceWrite(Answer(c.EndFrom, "Initialization finished"));
        // The ParAddr of the report tells the two initialisations apart, because both run on the
        // same channel.
        auto report = owner_->NextReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Result, bbcOK);
        EXPECT_EQ(report->Task.ParAddr, c.ParAddr);
    }
}

// Releasing the channel during the long wait for the end of initialisation must return well inside
// the 40 s wait; the bound checked here is 20 s. No report may be produced for the initialisation
// that was dropped.
TEST_F(ChannelTest, ClosingEndsTheLongWaitOfAnInitialisationAtOnce) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS232);
    ASSERT_TRUE(channel);
    const TBytes init{0, 0, 4, 0x45, 0x00, 0xBF};
    TChanTask task = Task(bkRun, 0x4500);
    task.Between = 50;
    channel->AddRequest(task);
    // The RS232 reply is built by hand: a zero byte followed by the text, with no address.
    TBytes reply{0};
    for (uint8_t b : Text("Initializing...")) reply.push_back(b);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(DeviceRead(init.size()), init);
        DeviceWrite(reply);
    }
    WaitDelivered();
    // The channel now waits up to 40 s for the end.
    auto start = std::chrono::steady_clock::now();
    // Only the time spent releasing the test's reference is measured, so any delay comes from the
    // channel ending its wait.
    channel.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(owner_->ReportCount(), 0u);
}

TEST_F(ChannelTest, OneShotRequestIsServedWhilePeriodicOneWaitsForItsTime) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS422);
    ASSERT_TRUE(channel);
    TChanTask periodic = Task(bkReadInt, 0x11FF);
    periodic.Period = 600'000;
    periodic.QID = 1;
    channel->AddRequest(periodic);
    // A newly added periodic task runs at once; its Period governs only the runs after that.
    ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x11, 0xEE}));
    DeviceWrite(Answer(5, "1"));
    auto report = owner_->NextReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Task.QID, 1);
    // Its next run is ten minutes away; a one-shot request goes first at once.
    TChanTask now = Task(bkReadInt, 0x12FF);
    now.QID = 2;
    channel->AddRequest(now);
    ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x12, 0xEF}));
    DeviceWrite(Answer(5, "2"));
    report = owner_->NextReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Task.QID, 2);
    EXPECT_EQ(report->Value, TVariant(int32_t{2}));
}

// A 200 ms periodic task is answered three times, and the DueTime of each report is recorded.
// DueTime is in days, so the difference is multiplied by 86,400,000 to get milliseconds and
// divided by 200 to get periods. Runs exactly 200 ms apart give 1.0; a skipped run gives 2.0,
// which still passes. The check of at least 0.999 rules out a repeated or earlier due time.
TEST_F(ChannelTest, PeriodicRequestRunsAgainOnItsGrid) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS422);
    ASSERT_TRUE(channel);
    TChanTask periodic = Task(bkReadInt, 0x11FF);
    periodic.Period = 200;
    channel->AddRequest(periodic);
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x11, 0xEE}));
        DeviceWrite(Answer(5, std::to_string(i)));
        auto report = owner_->NextReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Value, TVariant(int32_t(i)));
        runs.push_back(report->Task.DueTime);
    }
    // Stops further runs of the periodic task once the three DueTimes are recorded, so nothing
    // more is sent while the timing is checked and the fixture shuts down.
    channel->CancelOwnerTasks(owner_.get());
    for (size_t i = 1; i < runs.size(); ++i) {
        double periods = (runs[i] - runs[i - 1]) * 86'400'000 / 200;
        EXPECT_GE(periods, 0.999);
        EXPECT_NEAR(periods, std::round(periods), 1e-3) << "off the grid";
    }
}

}  // namespace
}  // namespace trelon::test
