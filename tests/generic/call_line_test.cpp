// The call line of a bus object: a call served aside runs on a thread of the line's own,
// and closing the line answers what waits and ends that thread before it returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "call_line.h"

namespace trelon::test {
namespace {

// A call that no client waits for: its answer goes nowhere, but is recorded.
TBusCall NoClientCall() {
    return TBusCall(QDBusConnection(QStringLiteral("trelon-test-none")), QDBusMessage(), {}, {});
}

// Holds a call aside until released, as an in-place request waits for its device.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Entered = false, Open = false;
    std::atomic<bool> Finished{false};

    QVariantList Pass() {
        std::unique_lock lock(Mutex);
        Entered = true;
        Changed.notify_all();
        Changed.wait_for(lock, std::chrono::seconds(30), [&] { return Open; });
        lock.unlock();
        // Still busy a while after being let go: a thread left running would be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Finished = true;
        return {};
    }
    void AwaitEntered() {
        std::unique_lock lock(Mutex);
        ASSERT_TRUE(Changed.wait_for(lock, std::chrono::seconds(30), [&] { return Entered; }));
    }
    void Release() {
        std::lock_guard lock(Mutex);
        Open = true;
        Changed.notify_all();
    }
};

TEST(CallLine, ClosingAnswersWhatWaitsAndTheCallAsideEndsBeforeTheLineIsGone) {
    TGate gate;
    TBusCall aside = NoClientCall(), behind = NoClientCall();
    auto line = std::make_unique<TCallLine>();
    line->RunAside(aside, [&] { return gate.Pass(); });
    line->Run(behind, [] { return QVariantList(); });
    gate.AwaitEntered();
    EXPECT_FALSE(behind.Answered());  // queued behind the call aside

    line->Close();
    EXPECT_TRUE(aside.Answered());
    EXPECT_TRUE(behind.Answered());
    TBusCall late = NoClientCall();
    line->RunAside(late, [] { return QVariantList(); });
    EXPECT_TRUE(late.Answered());  // refused at once once closed

    gate.Release();  // as the object's closing ends an in-place wait
    line.reset();
    EXPECT_TRUE(gate.Finished);
}

// Each call aside that finds the line free starts a thread; the one before it, finished,
// is joined then, so none is left behind however many calls come.
TEST(CallLine, EachCallAsideIsServedOnAThreadTheLineJoins) {
    TCallLine line;
    std::atomic<int> served{0};
    for (int k = 0; k < 5; ++k) {
        TBusCall call = NoClientCall();
        line.RunAside(call, [&] {
            ++served;
            return QVariantList();
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!call.Answered() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(call.Answered()) << k;
    }
    EXPECT_EQ(served, 5);
}

}  // namespace
}  // namespace trelon::test
