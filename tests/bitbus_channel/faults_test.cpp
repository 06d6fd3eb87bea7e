// What a channel does when the instrument is silent, answers badly or late, when a request
// is withdrawn on the line, when the port goes away, and what it refuses to queue.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bb_exchange.h"
#include "channel_fixture.h"

namespace trelon::test {
namespace {

// Repeated attempts are checked against copies of this frame placed end to end.
const TBytes kReadRequest{5, 3, 0x10, 0xED};  // ReadInt 0x10 without index, address 5

// One channel serves all three cases. Retries 0 and 1 both give a single frame and Retries 3 gives
// three, so the frames sent equal Retries with a floor of one. Every case must end in bbcERL.
TEST_F(ChannelTest, SilentInstrumentGetsOneFramePerAttemptThenLinkError) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS485);
    ASSERT_TRUE(channel);
    struct TCase {
        int32_t Retries;
        size_t Frames;
    };
    for (TCase c : {TCase{0, 1}, TCase{1, 1}, TCase{3, 3}}) {
        // The counter is read as a difference because the bytes from earlier cases on the same
        // channel are already counted.
        uint64_t before = line_.Counters(TDirection::AtoB).SentBytes;
        TChanTask task = Task(bkReadInt, 0x10FF);
        task.Retries = c.Retries;
        task.Before = 150;
        channel->AddRequest(task);
        auto report = owner_->NextReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Result, bbcERL);
        EXPECT_EQ(report->Value, TVariant(int32_t{0}));  // a neutral value, not a left-over
        TBytes expected;
        for (size_t i = 0; i < c.Frames; ++i)
            expected.insert(expected.end(), kReadRequest.begin(), kReadRequest.end());
        // The report has already come, so every attempt is on the line. Reading their total
        // length, together with the byte counter, shows there was no extra frame.
        EXPECT_EQ(DeviceRead(expected.size()), expected) << "retries " << c.Retries;
        EXPECT_EQ(line_.Counters(TDirection::AtoB).SentBytes - before, expected.size());
    }
}

// The first answer is spoiled and the second is good. Retries 2 allows exactly the second attempt
// that picks up the value 42.
TEST_F(ChannelTest, BadChecksumIsRetriedAndTheGoodAnswerRead) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS422);
    ASSERT_TRUE(channel);
    TChanTask task = Task(bkReadInt, 0x10FF);
    task.Retries = 2;
    channel->AddRequest(task);
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    TBytes broken = AddressedAnswer(5, Text("41"));
    // Flips bit 0 of the final byte, the one the test name calls the checksum.
    broken.back() ^= 0x01;
    DeviceWrite(broken);
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    DeviceWrite(AddressedAnswer(5, Text("42")));
    ExpectNextReport(bbcOK, TVariant(int32_t{42}));
}

// The answer {0, 'x', 0} has the right shape but is no number. Both attempts allowed by Retries 2
// get it, and the report is bbcERD. The text "Not implemented" instead gives bbcNO after one
// frame. The counted 15 bytes are three 5-byte frames: two for the unreadable answer and one for
// the refusal.
TEST_F(ChannelTest, UnreadableAnswerIsRetriedThenDataErrorAndRefusalAtOnce) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS232);
    ASSERT_TRUE(channel);
    TChanTask task = Task(bkReadInt, 0x10FF);
    task.Retries = 2;
    channel->AddRequest(task);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(DeviceRead(5), (TBytes{0, 0, 3, 0x10, 0xED}));
        DeviceWrite({0, 'x', 0});
    }
    ExpectNextReport(bbcERD);

    channel->AddRequest(task);
    ASSERT_EQ(DeviceRead(5), (TBytes{0, 0, 3, 0x10, 0xED}));
    TBytes refusal{0};
    for (uint8_t b : Text("Not implemented")) refusal.push_back(b);
    DeviceWrite(refusal);
    ExpectNextReport(bbcNO);
    EXPECT_EQ(line_.Counters(TDirection::AtoB).SentBytes, 15u);  // no retry of the refusal
}

// The first request gives up (bbcERL) before its answer "1" is written. WaitDelivered lets that
// late answer reach the port before the next request is queued. The next request must still report
// 2, so the stale bytes are not taken as its answer.
TEST_F(ChannelTest, LateAnswerIsNotTakenForTheNextRequests) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS485);
    ASSERT_TRUE(channel);
    TChanTask first = Task(bkReadInt, 0x10FF);
    first.Before = 100;
    channel->AddRequest(first);
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    ExpectNextReport(bbcERL);
    DeviceWrite(AddressedAnswer(5, Text("1")));
    WaitDelivered();

    channel->AddRequest(Task(bkReadInt, 0x10FF));
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    DeviceWrite(AddressedAnswer(5, Text("2")));
    ExpectNextReport(bbcOK, TVariant(int32_t{2}));
}

// Cancelling happens after the frame is on the line. That frame's pending retries (Retries 3) and
// the periodic task that fires every 1 ms must both vanish, and so must the report for the answer
// "42" that still arrives. The 12 bytes are that single 4-byte frame plus the other owner's two
// frames.
TEST_F(ChannelTest, CancelledOnTheLineGetsNoEventAndNoFurtherFrame) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS485);
    ASSERT_TRUE(channel);
    auto other = std::make_shared<TFakeOwner>();
    TChanTask onLine = Task(bkReadInt, 0x10FF);
    onLine.Retries = 3;
    channel->AddRequest(onLine);
    TChanTask periodic = Task(bkReadInt, 0x11FF);
    periodic.Period = 1;
    channel->AddRequest(periodic);
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    channel->CancelOwnerTasks(owner_.get());
    DeviceWrite(AddressedAnswer(5, Text("42")));

    const TBytes otherRequest{5, 3, 0x12, 0xEF};
    for (int i = 0; i < 2; ++i) {
        TChanTask mine = Task(bkReadInt, 0x12FF);
        mine.Owner = other;
        channel->AddRequest(mine);
        // The next frame on the line is the other owner's: nothing of the cancelled one.
        ASSERT_EQ(DeviceRead(4), otherRequest);
        DeviceWrite(AddressedAnswer(5, Text("7")));
        auto report = other->NextReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Result, bbcOK);
    }
    EXPECT_EQ(line_.Counters(TDirection::AtoB).SentBytes, 12u);
    EXPECT_EQ(owner_->ReportCount(), 0u);
}

// Each periodic task is answered once, then sits in the queue for ten minutes. The other owner's
// task waits behind the fixture owner's task.
TEST_F(ChannelTest, CancelledTasksWaitingBehindAPeriodicOneAreFreedAtOnce) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS232);
    ASSERT_TRUE(channel);
    auto other = std::make_shared<TFakeOwner>();
    std::weak_ptr<TFakeOwner> watch = other;
    // Each runs once unanswered, then waits ten minutes: the owner's first, the other's
    // behind it.
    for (const auto& who : {std::shared_ptr<TFakeOwner>(owner_), other}) {
        TChanTask periodic = Task(bkReadInt, 0x10FF);
        periodic.Owner = who;
        periodic.Period = 600'000;
        periodic.Before = 100;
        channel->AddRequest(periodic);
        // Waiting for each first report makes sure both tasks are back in the queue before
        // anything is cancelled.
        ASSERT_TRUE(who->NextReport());
    }
    channel->CancelOwnerTasks(other.get());
    other.reset();
    // The tasks' Owner is a shared_ptr. The weak pointer can expire only if the channel has
    // already released the cancelled task, without waiting for its ten-minute period.
    EXPECT_TRUE(watch.expired());
}

// Holds the channel it is settled on and keeps nothing of the results.
class THoldingOwner : public TBBOwner {
  public:
    // Results are dropped; this owner exists only to hold the channel.
    void Report(const TChanTask&, const TVariant&, TBBResult) override {}
    void Settle(std::shared_ptr<TBBComMasterChan> channel) override {
        channel_ = std::move(channel);
    }
    // Moving out leaves channel_ empty, so the owner gives up its hold on the channel.
    std::shared_ptr<TBBComMasterChan> TakeChannel() override { return std::move(channel_); }

  private:
    std::shared_ptr<TBBComMasterChan> channel_;
};

// Builds a cycle: the owner holds the channel, the task holds the owner, and the channel holds the
// task. After the test's own reference is released, the channel's last holder goes away when its
// thread finishes the task. The test expects the channel to be destroyed and the port closed
// within kGuard all the same.
TEST_F(ChannelTest, ChannelWhoseLastHolderGoesWithItsTaskIsFreedOffItsThread) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS232);
    ASSERT_TRUE(channel);
    std::weak_ptr<TBBComMasterChan> watch = channel;
    {
        // The owner holds the channel and only the task holds the owner.
        auto owner = std::make_shared<THoldingOwner>();
        owner->Settle(channel);
        TChanTask task = Task(bkReadInt, 0x10FF);
        task.Owner = owner;
        channel->AddRequest(std::move(task));
    }
    channel.reset();
    ASSERT_EQ(DeviceRead(5), (TBytes{0, 0, 3, 0x10, 0xED}));
    DeviceWrite({0, '8', 0});
    auto deadline = std::chrono::steady_clock::now() + kGuard;
    // Polls because the release happens on the channel's side after the answer arrives. The loop
    // ends early once both conditions hold.
    while (!(watch.expired() && PortAFree()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(PortAFree());
}

// The blocker keeps the line busy, so QIDs 9 and 10 are both still queued when CancelOwnerQID
// runs. Only the task with QID 9 is withdrawn.
TEST_F(ChannelTest, CancelByQIDLeavesTheOwnersOtherRequests) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS422);
    ASSERT_TRUE(channel);
    TChanTask blocker = Task(bkReadInt, 0x10FF);
    channel->AddRequest(blocker);
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    TChanTask dropped = Task(bkReadInt, 0x11FF);
    dropped.QID = 9;
    channel->AddRequest(dropped);
    TChanTask kept = Task(bkReadInt, 0x12FF);
    kept.QID = 10;
    channel->AddRequest(kept);
    channel->CancelOwnerQID(owner_.get(), 9);
    DeviceWrite(AddressedAnswer(5, Text("1")));
    // The next frame carries 0x12, so the task at 0x11 never reached the line.
    ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x12, 0xEF}));
    DeviceWrite(AddressedAnswer(5, Text("3")));
    // Reports arrive in the order the tasks ran: the blocker's 1, then QID 10's 3.
    auto first = owner_->NextReport();
    auto second = owner_->NextReport();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Value, TVariant(int32_t{1}));
    EXPECT_EQ(second->Task.QID, 10);
    EXPECT_EQ(second->Value, TVariant(int32_t{3}));
}

// While end A is unplugged, each request must end in bbcERC or bbcERL. Either result is accepted.
// After Replug the same channel must serve a request again without being recreated.
TEST_F(ChannelTest, LostPortIsReopenedOncePerRequestUntilItIsBack) {
    OpenDevice();
    auto channel = OpenChannel(bbcRS422);
    ASSERT_TRUE(channel);
    line_.Unplug(TEnd::A);
    for (int i = 0; i < 2; ++i) {
        TChanTask task = Task(bkReadInt, 0x10FF);
        task.Before = 100;
        channel->AddRequest(task);
        auto report = owner_->NextReport();
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->Result == bbcERC || report->Result == bbcERL) << report->Result;
    }
    line_.Replug(TEnd::A);
    channel->AddRequest(Task(bkReadInt, 0x10FF));
    ASSERT_EQ(DeviceRead(4), kReadRequest);
    DeviceWrite(AddressedAnswer(5, Text("5")));
    ExpectNextReport(bbcOK, TVariant(int32_t{5}));
}

TEST_F(ChannelTest, LongAnswersUpToTheLineBufferAndNoFurther) {
    OpenDevice(115200);
    auto channel = OpenChannel(bbcRS232, 115200);
    ASSERT_TRUE(channel);
    // The one-byte body 0x30 is sent as an Exchange and appears on the line as the frame checked
    // below.
    TVariant body = TVariant::Array(vtByte, std::vector<TVariant>{TVariant::OfInt(vtByte, 0x30)});
    for (size_t payload : {size_t(1024), size_t(1025)}) {
        channel->AddRequest(Task(bkExchange, 0, body));
        ASSERT_EQ(DeviceRead(5), (TBytes{0, 0, 3, 0x30, 0xCD}));
        // The answer is payload + 1 bytes: a leading zero and then the payload. 1024 payload bytes
        // are accepted whole. 1025 gives bbcERL with an empty array.
        TBytes answer(payload + 1, 0x41);
        answer[0] = 0;
        DeviceWrite(answer);
        auto report = owner_->NextReport();
        ASSERT_TRUE(report);
        if (payload == 1024) {
            EXPECT_EQ(report->Result, bbcOK);
            EXPECT_EQ(report->Value.Bounds().at(0).Count, 1024);
        } else {
            EXPECT_EQ(report->Result, bbcERL);
            EXPECT_EQ(report->Value.Bounds().at(0).Count, 0);
        }
    }
}

// No device is opened, because none of these requests may reach the line. Each is refused by
// AddRequest with EBBRequestError: spacing with Betweens 2, the ReadFloat at 0x4203, and a task
// with no owner. A byte count of 0 after release shows nothing was sent.
TEST_F(ChannelTest, RequestsWithoutAFrameOrWithBadSpacingAreRefused) {
    auto channel = OpenChannel(bbcRS232);
    ASSERT_TRUE(channel);
    TChanTask spacing = Task(bkReadInt, 0x10FF);
    spacing.Betweens = 2;
    EXPECT_THROW(channel->AddRequest(spacing), EBBRequestError);
    EXPECT_THROW(channel->AddRequest(Task(bkReadFloat, 0x4203)), EBBRequestError);
    TChanTask orphan = Task(bkReadInt, 0x10FF);
    orphan.Owner = nullptr;
    EXPECT_THROW(channel->AddRequest(orphan), EBBRequestError);
    channel.reset();
    EXPECT_EQ(line_.Counters(TDirection::AtoB).SentBytes, 0u);
}

// Create returns nothing for an unknown speed, for the unknown line type 3, and for a path that
// does not exist. The error for the bad speed must name that speed.
TEST_F(ChannelTest, CreateRefusesUnknownSpeedsAndLineTypesAndMissingPorts) {
    std::string error;
    EXPECT_FALSE(TBBComMasterChan::Create(PortA(), 12345, bbcRS232, &error));
    EXPECT_NE(error.find("12345"), std::string::npos);
    EXPECT_FALSE(TBBComMasterChan::Create(PortA(), 9600, 3, &error));
    EXPECT_FALSE(TBBComMasterChan::Create((dir_ / "none").string(), 9600, bbcRS232, &error));
    // Speeds without a termios constant are set through termios2.
    for (int speed : {110, 14400, 56000, 128000, 256000}) {
        auto channel = TBBComMasterChan::Create(PortA(), speed, bbcRS485, &error);
        EXPECT_TRUE(channel) << speed << ": " << error;
    }
}

}  // namespace
}  // namespace trelon::test
