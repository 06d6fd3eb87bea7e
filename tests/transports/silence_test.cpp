// The end of an incoming frame: the rule on its own, and a transport whose thread is held
// up in the middle of an answer on a pseudo-terminal while the sender's bytes are late too
// (a busy machine stalls both).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "transports/rs232_transport.h"
#include "transports/silence_watch.h"

namespace trelon {
namespace {

using namespace std::chrono_literals;
using TClock = TSilenceWatch::TClock;

TEST(SilenceWatch, ASilenceCountsOnlyWhenWatchedToItsEnd) {
    const TClock::time_point t0{};
    struct TCase {
        const char* What;
        std::chrono::milliseconds WokeLate;  // after each deadline, in turn
        int Wakes;                           // wake-ups that end the wait
    };
    const TCase cases[] = {
        {"on time", 0ms, 1},
        {"within the tolerance", TSilenceWatch::kLateWake, 1},
        {"held up: looks again, at most so many times", 50ms, 1 + TSilenceWatch::kMaxLooksAgain},
    };
    for (const TCase& c : cases) {
        TSilenceWatch watch(t0, 1000ms, 25ms);
        watch.Heard(t0 + 5ms);
        EXPECT_EQ(watch.Deadline(), t0 + 30ms) << c.What;
        int wakes = 0;
        for (bool over = false; !over && wakes < 10; ++wakes) {
            const TClock::time_point woke = watch.Deadline() + c.WokeLate;
            over = watch.Over(woke);
            if (!over) {
                EXPECT_EQ(watch.Deadline(), woke + 25ms) << c.What;
            }
        }
        EXPECT_EQ(wakes, c.Wakes) << c.What;
    }
    // Bytes heard while looking again start the count of looks afresh; so does the wait
    // for the first byte, which ends at the answer time-out.
    TSilenceWatch watch(t0, 1000ms, 25ms);
    EXPECT_EQ(watch.Deadline(), t0 + 1000ms);
    EXPECT_FALSE(watch.Over(t0 + 1100ms));
    EXPECT_EQ(watch.Deadline(), t0 + 1125ms);
    for (int i = 0; i < TSilenceWatch::kMaxLooksAgain; ++i) {
        watch.Heard(watch.Deadline() - 1ms);
        EXPECT_FALSE(watch.Over(watch.Deadline() + 50ms));
    }
    EXPECT_TRUE(watch.Over(watch.Deadline()));
}

// The exchange's receiving part, called on the test's thread.
class TReceivingTransport : public TRS232Transport {
  public:
    TReceivingTransport() : TRS232Transport(TComSettings{}) {}
    std::vector<uint8_t> Receive(int32_t answerTimeout, int64_t gap) {
        TComTransportTask task;
        if (!ReceiveAnswer(task, answerTimeout, gap)) return {};
        return {RxData.begin(), RxData.begin() + RxLen};
    }
};

// A signal handler holds the receiving thread up, as a stalled machine does.
std::atomic<bool> heldUp{false};
std::chrono::milliseconds holdUp{0};
void HoldUp(int) {
    const auto ns = std::chrono::nanoseconds(holdUp).count();
    timespec pause{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    while (::nanosleep(&pause, &pause) != 0) {
    }
    heldUp = true;
}

TEST(SilenceWatch, AnAnswerIsNotCutWhereTheReceiverAndTheSenderWereHeldUp) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(master, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(master, TCSANOW, &raw), 0);
    TReceivingTransport transport;
    transport.SetProps(TVariant::Array(
        vtVariant, {TVariant(int32_t(tkRS232)), TVariant(std::string(::ptsname(master))),
                    TVariant(3), TVariant(0), TVariant(1000), TVariant(0), TVariant(1)}));
    ASSERT_TRUE(transport.Connect(nullptr));

    struct sigaction action {};
    action.sa_handler = HoldUp;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    const std::vector<uint8_t> answer = {0x05, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0xBE, 0x44};
    const auto gap = 300ms;
    holdUp = 800ms;  // well past the gap
    heldUp = false;
    ASSERT_EQ(::write(master, answer.data(), 3), 3);
    // The rest comes only after the receiver runs again, but well within a gap of that.
    const pthread_t receiver = ::pthread_self();
    std::thread sender([&] {
        std::this_thread::sleep_for(10ms);
        ::pthread_kill(receiver, SIGUSR1);
        for (int i = 0; i < 10000 && !heldUp; ++i) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        [[maybe_unused]] auto written = ::write(master, answer.data() + 3, answer.size() - 3);
    });
    const std::vector<uint8_t> got = transport.Receive(1000, gap.count());
    sender.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    transport.Disconnect();
    ::close(master);
    EXPECT_TRUE(heldUp);
    EXPECT_EQ(got, answer);
}

}  // namespace
}  // namespace trelon
