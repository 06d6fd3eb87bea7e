// The channel's queue order, the periodic grid and withdrawal, without threads or a port.
#include <gtest/gtest.h>

#include <string>

#include "bb_channel.h"
#include "bb_queue.h"
#include "datetime.h"

namespace trelon {
namespace {

// Each task named by its QID; Period 0 is a one-shot task.
struct TQueued {
    int32_t QID;
    int32_t Period;
    double DueTime;
};

// Lists the queue's QIDs front to back, each followed by a space. The expected strings therefore
// end with a space.
std::string Order(const TBBQueue& queue) {
    std::string order;
    for (size_t i = 0; i < queue.Size(); ++i) order += std::to_string(queue.At(i).QID) + " ";
    return order;
}

// Wraps the raw owner pointer in a shared_ptr with a no-op deleter, so releasing a task never
// deletes a TNoOwner that lives on the stack.
TChanTaskPtr Make(const TQueued& q, const TBBOwner* owner = nullptr) {
    auto task = std::make_unique<TChanTask>();
    task->QID = q.QID;
    task->Period = q.Period;
    task->DueTime = q.DueTime;
    task->Owner = std::shared_ptr<TBBOwner>(const_cast<TBBOwner*>(owner), [](TBBOwner*) {});
    return task;
}

// Trace of "mixed": arrivals are 1 (periodic, due 2), 2 (one-shot), 3 (periodic, due 1), 4
// (one-shot) and 5 (periodic, due 2). The one-shots 2 and 4 come first, in arrival order. The
// periodic tasks follow by due time: 3, then 1, then 5. Task 5 goes behind 1 because its due time
// is equal.
TEST(BBQueue, OneShotFirstInArrivalOrderThenPeriodicByDueTime) {
    struct TCase {
        const char* Name;
        std::vector<TQueued> Arrivals;
        std::string Expected;
    };
    const TCase cases[] = {
        {"one-shots keep arrival order", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, "1 2 3 "},
        {"a one-shot passes periodic ones", {{1, 100, 5}, {2, 100, 3}, {3, 0, 9}}, "3 2 1 "},
        {"periodic by due time", {{1, 100, 5}, {2, 100, 3}, {3, 100, 4}}, "2 3 1 "},
        {"equal due time goes behind", {{1, 100, 5}, {2, 100, 5}, {3, 100, 5}}, "1 2 3 "},
        {"mixed", {{1, 100, 2}, {2, 0, 0}, {3, 100, 1}, {4, 0, 0}, {5, 100, 2}}, "2 4 3 1 5 "},
    };
    for (const auto& c : cases) {
        TBBQueue queue;
        for (const auto& q : c.Arrivals) queue.Insert(Make(q));
        EXPECT_EQ(Order(queue), c.Expected) << c.Name;
    }
}

// Take looks the task up by its address, not its position. It still finds QID 1 after a one-shot
// was put in front of it, and returns nothing once that task is gone.
TEST(BBQueue, TakeFindsTheTaskWhereverItStandsNow) {
    TBBQueue queue;
    queue.Insert(Make({1, 100, 5}));
    TChanTask* performed = queue.Front();
    queue.Insert(Make({2, 0, 0}));  // goes before the periodic task being performed
    ASSERT_EQ(queue.Front()->QID, 2);
    auto taken = queue.Take(performed);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->QID, 1);
    EXPECT_EQ(Order(queue), "2 ");
    EXPECT_FALSE(queue.Take(performed));
}

// Only the address of a TNoOwner matters; Cancel matches tasks by owner.
class TNoOwner : public TBBOwner {
    void Report(const TChanTask&, const TVariant&, TBBResult) override {}
    void Settle(std::shared_ptr<TBBComMasterChan>) override {}
    std::shared_ptr<TBBComMasterChan> TakeChannel() override { return nullptr; }
};

// QIDs 1, 3 (periodic) and 4 of owner a, 2 of owner b: queued in the order 1 2 4 3.
void FillForTwoOwners(TBBQueue& queue, TNoOwner& a, TNoOwner& b) {
    queue.Insert(Make({1, 0, 0}, &a));
    queue.Insert(Make({2, 0, 0}, &b));
    queue.Insert(Make({3, 100, 1}, &a));
    queue.Insert(Make({4, 0, 0}, &a));
}

// Cancel(&a, 4) marks only QID 4, which stands at index 2. Cancel(&a) marks every task of a.
// Marking never changes the queue order.
TEST(BBQueue, CancelMarksTheOwnersTasksOrThoseWithTheQID) {
    TNoOwner a, b;
    TBBQueue queue;
    FillForTwoOwners(queue, a, b);
    queue.Cancel(&a, 4);
    EXPECT_EQ(Order(queue), "1 2 4 3 ");
    EXPECT_FALSE(queue.At(0).Cancelled);
    EXPECT_TRUE(queue.At(2).Cancelled);
    queue.Cancel(&a);
    EXPECT_TRUE(queue.At(0).Cancelled);
    EXPECT_FALSE(queue.At(1).Cancelled);
    EXPECT_TRUE(queue.At(3).Cancelled);
}

// TakeCancelled(&At(0)) removes the cancelled tasks 4 and 3 but keeps QID 1, which stands at the
// front. With nullptr nothing is kept, and QID 1 goes too.
TEST(BBQueue, TakeCancelledLeavesTheKeptTaskAndTheOthers) {
    TNoOwner a, b;
    TBBQueue queue;
    FillForTwoOwners(queue, a, b);
    queue.Cancel(&a);
    auto taken = queue.TakeCancelled(&queue.At(0));
    EXPECT_EQ(Order(queue), "1 2 ");
    EXPECT_TRUE(queue.At(0).Cancelled);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(queue.TakeCancelled(nullptr).size(), 1u);
    EXPECT_EQ(Order(queue), "2 ");
}

// Times are in days, hence ms = 1/86,400,000. Trace of 250 ms with 1100 ms elapsed: the grid
// points 250, 500, 750 and 1000 have passed, so the next run is at 1250. Likewise 999 gives 1000
// and 3999 gives 4000.
TEST(BBNextDueTime, SkipsRunsMissedWhileBusy) {
    const double t = EncodeDateTime({2026, 3, 1, 10, 0, 0, 0});
    const double ms = 1.0 / 86'400'000;
    struct TCase {
        int32_t Period;
        double ElapsedMs;
        double ExpectedMs;
    };
    const TCase cases[] = {
        {1000, 1500, 2000},  // the exchange took 1.5 s: the run at 1.0 s is skipped
        {1000, 10, 1000},   {1000, 999, 1000}, {1000, 3999, 4000}, {250, 1100, 1250},
    };
    for (const auto& c : cases) {
        double next = TBBComMasterChan::NextDueTime(t, c.Period, t + c.ElapsedMs * ms);
        EXPECT_NEAR((next - t) / ms, c.ExpectedMs, 0.01) << c.Period << " " << c.ElapsedMs;
    }
}

}  // namespace
}  // namespace trelon
