// The link half of an AnyTransport object, free of the bus: the props for the next
// connection, the transport in use, the link state the client sees, and the factory's
// notices turned into state changes.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "core/model/server_factory.h"
#include "core/ordered_mutex.h"
#include "variant.h"

namespace trelon {

// Link states that the object itself records.
enum TLinkState : int32_t {
    lsDisconnected = 0,
    lsConnected = 1,
    lsDisconnecting = 2,
    lsConnectRequested = 3,
};
// A transport's notice that its call lost the carrier.
constexpr int32_t kCarrierLostState = 8;

class TAnyTransportLink : public ITransportStateListener {
  public:
    // Receives (old state, new state, transport identifier), one change at a time, in the
    // order the changes happened.
    using TStateHandler = std::function<void(int32_t oldState, int32_t newState, int32_t id)>;

    // Registers with the factory, so its state notices reach the link.
    explicit TAnyTransportLink(TStateHandler onChange);
    // Unregisters (a connection still under way is abandoned and its transport released by
    // the factory) and releases the transport in use. No change is reported afterwards.
    ~TAnyTransportLink() override;
    TAnyTransportLink(const TAnyTransportLink&) = delete;
    TAnyTransportLink& operator=(const TAnyTransportLink&) = delete;

    // Stores the props for the next connection and hands them to the live transport, if
    // any. Throws when the transport in use is gone (the props stay stored).
    void SetProps(const TVariant& props);
    bool Connected();
    // True: asks the factory for a connection; false: releases the transport. Ignored while
    // a connection is under way, and when nothing would change. Props the factory cannot
    // take fail the call and leave the link as it was.
    void SetConnected(bool on);
    int32_t GetID();
    // 2 aborts this link's own connection under way; other integers do nothing. Throws when
    // the value is not an integer.
    void AddTask(const TVariant& task);

    int32_t State();
    bool Connecting();

    // Factory side.
    int32_t ListenedTransportID() const override;
    void SetListenedTransportID(int32_t id) override;
    void TransportStateChanged(int32_t id, int32_t state) override;
    void ConnectEnded(int32_t id) override;

  private:
    // Moves to the new state (taking the identifier when one is given) and reports it,
    // atomically with respect to other changes. With from given, only while the link still
    // uses that transport: a notice that was on its way when the link let it go or moved to
    // another one changes nothing.
    void ChangeState(int32_t newState, std::optional<int32_t> newID = {},
                     std::optional<int32_t> from = {});

    TOrderedMutex lock_{TLockLevel::ObjectProperties};  // serialises the client's operations
    mutable std::mutex fields_;                         // leaf: the fields below
    TVariant props_;
    int32_t transportID_ = kNoID;
    int32_t state_ = lsDisconnected;
    bool connecting_ = false;
    // A lost carrier seen before the connection's end was announced: told right after it.
    bool carrierLostEarly_ = false;
    std::recursive_mutex changes_;  // leaf but for the handler: one change reported at a time
    TStateHandler onChange_;
};

}  // namespace trelon
