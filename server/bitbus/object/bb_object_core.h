// The part of a BBComMaster that its channel tasks and factory orders share with it: the
// attachment state under the property lock, and the object's events. It outlives the
// object for as long as a task or an order refers to it; once the object has detached its
// event sink nothing more reaches the client.
#pragma once

#include <memory>

#include "bb_task.h"
#include "bus_object.h"
#include "core/ordered_mutex.h"

namespace trelon {

class TBBObjectCore : public TBBOwner {
  public:
    explicit TBBObjectCore(std::shared_ptr<TBusEventSink> events) : events_(std::move(events)) {}

    // Guards Busy and the channel and the object's properties.
    TOrderedMutex PropsLock{TLockLevel::ObjectProperties};
    bool Busy = false;  // an open or close order is pending in the factory
    // The channel attached to, none when detached. Under PropsLock.
    std::shared_ptr<TBBComMasterChan> Channel() const { return channel_.lock(); }

    // Channel thread: the result event of the task's kind.
    void Report(const TChanTask& task, const TVariant& value, TBBResult result) override;
    // Factory thread: the order is handled; OnChangeConnected follows under the property
    // lock, so no result of a request queued on the news can overtake it.
    void Settle(std::shared_ptr<TBBComMasterChan> channel) override;
    std::shared_ptr<TBBComMasterChan> TakeChannel() override;

    TBusEventSink& Events() { return *events_; }

  private:
    std::shared_ptr<TBusEventSink> events_;
    // Not owned: the factory holds the last reference to a channel, so that its thread is
    // never ended from a thread of its own (the last task of this owner may be freed there).
    std::weak_ptr<TBBComMasterChan> channel_;
};

}  // namespace trelon
