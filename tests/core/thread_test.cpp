// Identifiers and thread priorities.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/core_debug.h"
#include "core/object_id.h"
#include "core/thread_priority.h"
#include "core/worker_thread.h"

namespace trelon {
namespace {

// Four threads each draw 2000 identifiers. Each thread's own sequence must rise and every value
// must be positive. The set's size equals 4 × 2000 = 8000 only if no value was handed out to two
// threads or twice to one.
TEST(ObjectIDTest, PositiveUniqueAndRisingAcrossThreads) {
    constexpr int kPerThread = 2000;
    std::vector<std::vector<int32_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& ids : got) {
        // Each thread appends only to its own vector, so the pushes need no lock. The joins below
        // make the results visible before they are checked.
        threads.emplace_back([&ids] {
            for (int i = 0; i < kPerThread; ++i) ids.push_back(NewObjectID());
        });
    }
    for (auto& t : threads) t.join();
    std::set<int32_t> all;
    for (const auto& ids : got) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        for (int32_t id : ids) {
            EXPECT_GT(id, 0);
            all.insert(id);
        }
    }
    EXPECT_EQ(all.size(), got.size() * kPerThread);  // never given out twice
}

std::mutex gLinesMutex;
std::vector<std::string> gLines;

// Debug sink for the priority tests. The lock is needed because lines are written from the threads
// the tests start, not from the test's own thread.
void CaptureLine(std::string text) {
    std::lock_guard lock(gLinesMutex);
    gLines.push_back(std::move(text));
}

class ThreadPriorityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lines are cleared before the sink is installed, so each test starts with none. TearDown
        // removes the sink again.
        gLines.clear();
        SetDebugSink(&CaptureLine);
    }
    void TearDown() override { SetDebugSink(nullptr); }
};

// Each priority is applied on a fresh thread, so the test thread keeps its own. Either the
// priority takes effect with no debug line, or exactly one line is written, naming the thread
// ("probe"), and the thread stays at nice 0.
TEST_F(ThreadPriorityTest, AppliedOrOneDebugLine) {
    struct TCase {
        TThreadPriority Priority;
        int Nice;  // expected nice value when applied by nice alone
    };
    for (TCase c : {TCase{TThreadPriority::Normal, 0}, TCase{TThreadPriority::Lower, 5},
                    TCase{TThreadPriority::Idle, 10}, TCase{TThreadPriority::TimeCritical, -10}}) {
        gLines.clear();
        bool applied = false;
        int nice = 0, policy = 0;
        long slack = 0;
        // Nice value, scheduling policy and timer slack are read inside the thread because each of
        // them belongs to one thread.
        std::thread t([&] {
            applied = ApplyThreadPriority(c.Priority, "probe");
            nice = CurrentNice();
            sched_param param{};
            pthread_getschedparam(pthread_self(), &policy, &param);
            slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        });
        t.join();
        // A time-critical thread's timeouts are not deferred, whatever the system granted.
        if (c.Priority == TThreadPriority::TimeCritical) {
            EXPECT_LE(slack, 1);
        }
        if (!applied) {
            ASSERT_EQ(gLines.size(), 1u);
            EXPECT_NE(gLines[0].find("probe"), std::string::npos);
            EXPECT_EQ(nice, 0);  // left at normal priority
        } else {
            EXPECT_TRUE(gLines.empty());
            // A time-critical thread that was granted SCHED_FIFO has no nice value to compare, so
            // the case ends there. Otherwise the nice value must match the table, for example 10
            // for Idle, under SCHED_OTHER.
            if (c.Priority == TThreadPriority::TimeCritical && policy == SCHED_FIFO) continue;
            EXPECT_EQ(nice, c.Nice);
            EXPECT_EQ(policy, SCHED_OTHER);
        }
    }
}

// Worker that records the nice value of its own thread. HasWork is true only while Nice still
// holds -100, so the first ProcessOne both records the value and leaves no more work.
class TNiceProbe : public TWorkerThread {
  public:
    TNiceProbe() : TWorkerThread(TThreadPriority::Normal, TStopMode::Drain) {}
    // Stopping in the destructor ends the worker thread before the object it writes to is
    // destroyed.
    ~TNiceProbe() override { Stop(); }
    int Nice = -100;

  protected:
    bool HasWork() override { return Nice == -100; }
    void ProcessOne() override { Nice = CurrentNice(); }
    void OnException(const std::string&) override {}
};

// The creating thread is made idle first. The worker it starts must still report nice 0, not 10,
// and no debug line may appear.
TEST_F(ThreadPriorityTest, WorkerStartedByAnIdleThreadRunsAtNormalPriority) {
    int probed = -100;
    std::thread main([&] {
        ASSERT_TRUE(ApplyThreadPriority(TThreadPriority::Idle, "main"));
        TNiceProbe probe;
        probe.Start("probe");
        probe.Stop();
        probed = probe.Nice;
    });
    main.join();
    EXPECT_EQ(probed, 0);  // not the idle thread's nice value
    EXPECT_TRUE(gLines.empty());
}

}  // namespace
}  // namespace trelon
