/*
 * Keeps every BitBus channel on one worker thread. OpenChannel, CloseChannel and ReleaseChannel
 * post TOrder records into a deque under Mutex, and ProcessOne takes them one at a time, first in,
 * first out. Open shares a channel whose port, speed and line type all match, raising its
 * RefCount, or creates a new one. Leave lowers the count and drops the last reference. The Posted
 * and Done counters, together with Handled, let Flush wait for every order queued before its call.
 */
#include "bb_factory.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "bb_channel.h"
#include "core/core_debug.h"
#include "core/worker_thread.h"

namespace trelon {

namespace {

enum class TOrderKind { Open, Close, Release };

// One posted request. Only the fields its Kind uses are filled in.
struct TOrder {
    TOrderKind Kind = TOrderKind::Open;
    std::shared_ptr<TBBOwner> Owner;
    std::string PortName;  // open only
    int LineType = bbcRS232;
    int Speed = 0;
    std::shared_ptr<TBBComMasterChan> Channel;  // close only
};

}  // namespace

struct TBBComFactory::TImpl final : TWorkerThread {
    TImpl() : TWorkerThread(TThreadPriority::Normal, TStopMode::Immediate) {}
    ~TImpl() override { Stop(); }

    bool HasWork() override {
        std::lock_guard lock(Mutex);
        return !Orders.empty();
    }
    void ProcessOne() override;
    void OnException(const std::string& message) override {
        CoreDebug("BitBus factory: " + message);
    }

    void Post(TOrder order) {
        {
            std::lock_guard lock(Mutex);
            Orders.push_back(std::move(order));
            // Counted under the same lock as the push, so Flush's snapshot covers exactly the
            // orders queued so far.
            ++Posted;
        }
        Wake();
    }
    void Open(const TOrder& order);
    // One object fewer on the channel; the channel is freed here with its last one.
    void Leave(std::shared_ptr<TBBComMasterChan> channel);

    std::mutex Mutex;  // Orders and the counts; never held while acting on an order
    std::condition_variable Handled;
    std::deque<TOrder> Orders;
    uint64_t Posted = 0;
    uint64_t Done = 0;
    // Each entry is the factory's reference to a channel. Freeing a channel happens only when that
    // reference is the last one.
    std::vector<std::shared_ptr<TBBComMasterChan>> Channels;  // the factory thread only
};

void TBBComFactory::TImpl::ProcessOne() {
    TOrder order;
    {
        std::lock_guard lock(Mutex);
        if (Orders.empty()) return;
        order = std::move(Orders.front());
        Orders.pop_front();
    }
    // Counted as handled however the order ends, so Flush() never hangs on a failure.
    struct TCount {
        TImpl& Factory;
        ~TCount() {
            std::lock_guard lock(Factory.Mutex);
            ++Factory.Done;
            Factory.Handled.notify_all();
        }
    } count{*this};
    switch (order.Kind) {
        case TOrderKind::Open:
            Open(order);
            break;
        case TOrderKind::Close:
            // The owner is told it has no channel before the count drops. Its tasks were already
            // cancelled on the caller's thread.
            order.Owner->Settle(nullptr);
            Leave(std::move(order.Channel));
            break;
        case TOrderKind::Release:
            // When the owner hands back a channel, its tasks are withdrawn before the count drops,
            // so none of them is reported once the channel may be freed.
            if (auto channel = order.Owner->TakeChannel()) {
                channel->CancelOwnerTasks(order.Owner.get());
                Leave(std::move(channel));
            }
            break;
    }
}

void TBBComFactory::TImpl::Open(const TOrder& order) {
    auto same = std::find_if(Channels.begin(), Channels.end(), [&](const auto& channel) {
        // All three settings must match. The same port name at another speed is not shared, and a
        // second Create is tried.
        return channel->PortName() == order.PortName && channel->Speed() == order.Speed &&
               channel->LineType() == order.LineType;
    });
    if (same != Channels.end()) {
        ++(*same)->RefCount;
        order.Owner->Settle(*same);
        return;
    }
    std::string error;
    auto channel = TBBComMasterChan::Create(order.PortName, order.Speed, order.LineType, &error);
    if (channel) {
        Channels.push_back(channel);
    } else {
        CoreDebug("BitBus channel not opened: " + error);
    }
    // Settle receives a null pointer on failure, so the owner hears the outcome either way; the
    // reason goes only to the debug log.
    order.Owner->Settle(std::move(channel));
}

void TBBComFactory::TImpl::Leave(std::shared_ptr<TBBComMasterChan> channel) {
    // A null channel has nothing to leave. For example, with two objects attached, the first Leave
    // takes RefCount from 2 to 1 and keeps the channel; the second takes it to 0.
    if (!channel || --channel->RefCount > 0) return;
    // std::erase compares the shared pointers themselves, which leaves the local copy as the last
    // reference.
    std::erase(Channels, channel);
    // The last reference: the channel's thread is stopped and joined here.
    channel.reset();
}

TBBComFactory::TBBComFactory() : impl_(std::make_unique<TImpl>()) {
    impl_->Start("BitBus factory");
}

TBBComFactory::~TBBComFactory() {
    // The thread is stopped first, so no order is acted on while the orders and channels are
    // freed.
    impl_->Stop();
    std::deque<TOrder> dropped;
    {
        std::lock_guard lock(impl_->Mutex);
        dropped.swap(impl_->Orders);
    }
    // The orders are destroyed after Mutex is released, so the owners and channels they reference
    // are never freed under the lock.
    dropped.clear();
    impl_->Channels.clear();
}

void TBBComFactory::OpenChannel(std::shared_ptr<TBBOwner> owner, const std::string& portName,
                                int lineType, int speed) {
    if (!owner) return;  // nobody to answer
    // Braced in TOrder's field order: Kind, Owner, PortName, LineType, Speed, Channel. LineType
    // therefore comes before Speed.
    impl_->Post({TOrderKind::Open, std::move(owner), portName, lineType, speed, nullptr});
}

void TBBComFactory::CloseChannel(std::shared_ptr<TBBOwner> owner,
                                 std::shared_ptr<TBBComMasterChan> channel) {
    if (!owner) return;  // nobody to answer
    // Done on the caller's thread, so no Report for this owner arrives after the call, even while
    // the order is still queued.
    if (channel) channel->CancelOwnerTasks(owner.get());
    impl_->Post({TOrderKind::Close, std::move(owner), {}, 0, 0, std::move(channel)});
}

void TBBComFactory::ReleaseChannel(std::shared_ptr<TBBOwner> owner) {
    if (!owner) return;  // nobody to answer
    impl_->Post({TOrderKind::Release, std::move(owner), {}, 0, 0, nullptr});
}

void TBBComFactory::Flush() {
    std::unique_lock lock(impl_->Mutex);
    // Later orders are not waited for. For example, with Posted 5 and Done 3, the call returns
    // after two more orders are handled.
    uint64_t target = impl_->Posted;
    impl_->Handled.wait(lock, [&] { return impl_->Done >= target; });
}

}  // namespace trelon
