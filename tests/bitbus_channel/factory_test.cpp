// The factory: channels shared by port, speed and line type, a second speed on a taken port
// refused, channels freed with their last object, orders handled in arrival order.
#include <gtest/gtest.h>

#include "bb_factory.h"
#include "channel_fixture.h"

namespace trelon::test {
namespace {

class FactoryTest : public ChannelTest {
  protected:
    // True when nothing holds end A any more.
    bool PortAFree() {
        TSerialPort probe;
        return probe.Open(PortA());
    }
    TBBComFactory factory_;
};

TEST_F(FactoryTest, SameSettingsShareAChannelAndAnotherSpeedOnTheTakenPortFails) {
    auto second = std::make_shared<TFakeOwner>();
    auto third = std::make_shared<TFakeOwner>();
    factory_.OpenChannel(owner_, PortA(), bbcRS485, 9600);
    factory_.OpenChannel(second, PortA(), bbcRS485, 9600);
    factory_.OpenChannel(third, PortA(), bbcRS485, 19200);
    auto a = owner_->NextSettle();
    auto b = second->NextSettle();
    auto c = third->NextSettle();
    ASSERT_TRUE(a && b && c);
    ASSERT_NE(*a, nullptr);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ((*a)->RefCount, 2);
    EXPECT_EQ(*c, nullptr);

    // The first leaves: the channel stays for the second and still works.
    factory_.CloseChannel(owner_, owner_->TakeChannel());
    auto closed = owner_->NextSettle();
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, nullptr);
    factory_.Flush();
    EXPECT_FALSE(PortAFree());
    OpenDevice();
    TChanTask task = Task(bkReadInt, 0x10FF);
    task.Owner = second;
    second->Channel()->AddRequest(task);
    ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x10, 0xED}));
    DeviceWrite(AddressedAnswer(5, Text("8")));
    auto report = second->NextReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Value, TVariant(int32_t{8}));

    // The last leaves: the channel is freed and the port with it.
    factory_.ReleaseChannel(second);
    factory_.Flush();
    EXPECT_EQ(second->Channel(), nullptr);
    EXPECT_TRUE(PortAFree());
}

TEST_F(FactoryTest, ReleaseBehindAPendingOpenFreesTheChannelTheOpenGave) {
    factory_.OpenChannel(owner_, PortA(), bbcRS232, 9600);
    factory_.ReleaseChannel(owner_);
    factory_.Flush();
    auto settled = owner_->NextSettle();
    ASSERT_TRUE(settled);
    EXPECT_NE(*settled, nullptr);
    EXPECT_EQ(owner_->Channel(), nullptr);
    EXPECT_TRUE(PortAFree());
}

TEST_F(FactoryTest, OpenOfAMissingPortOrAnUnknownSpeedSettlesOnNone) {
    auto other = std::make_shared<TFakeOwner>();
    factory_.OpenChannel(owner_, (dir_ / "none").string(), bbcRS232, 9600);
    factory_.OpenChannel(other, PortA(), bbcRS232, 12345);
    auto a = owner_->NextSettle();
    auto b = other->NextSettle();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, nullptr);
    EXPECT_EQ(*b, nullptr);
}

TEST_F(FactoryTest, ClosingCancelsTheOwnersRequestsAtOnce) {
    OpenDevice();
    factory_.OpenChannel(owner_, PortA(), bbcRS422, 9600);
    auto settled = owner_->NextSettle();
    ASSERT_TRUE(settled && *settled);
    TChanTask task = Task(bkReadInt, 0x10FF);
    owner_->Channel()->AddRequest(task);
    ASSERT_EQ(DeviceRead(4), (TBytes{5, 3, 0x10, 0xED}));
    factory_.CloseChannel(owner_, owner_->TakeChannel());
    DeviceWrite(AddressedAnswer(5, Text("8")));
    factory_.Flush();
    EXPECT_TRUE(PortAFree());
    EXPECT_EQ(owner_->ReportCount(), 0u);
}

}  // namespace
}  // namespace trelon::test
