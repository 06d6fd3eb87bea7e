#include "any_transport_link.h"

#include <stdexcept>

#include "request_value.h"

namespace trelon {

namespace {
constexpr int kAbortConnect = 2;
}

TAnyTransportLink::TAnyTransportLink(TStateHandler onChange) : onChange_(std::move(onChange)) {
    ServerFactory().RegisterAnyTransport(this);
}

TAnyTransportLink::~TAnyTransportLink() {
    // From here on the factory neither calls nor serves this link.
    ServerFactory().UnregisterAnyTransport(this);
    std::lock_guard lock(lock_);
    int32_t id;
    {
        std::lock_guard f(fields_);
        id = transportID_;
        transportID_ = kNoID;
    }
    if (id != kNoID) ServerFactory().ReleaseTransport(id);
}

void TAnyTransportLink::SetProps(const TVariant& props) {
    std::lock_guard lock(lock_);
    const TVariant converted = ToRequestValue(props);
    int32_t id;
    {
        std::lock_guard f(fields_);
        props_ = converted;
        id = transportID_;
    }
    if (id == kNoID) return;  // kept for the next connection
    std::shared_ptr<TBaseTransport> t = ServerFactory().FindTransport(id);
    if (!t) throw std::runtime_error("ti in TAnyTransport.SetProps() is nil");
    t->SetProps(converted);
}

bool TAnyTransportLink::Connected() {
    return State() == lsConnected;
}

void TAnyTransportLink::SetConnected(bool on) {
    std::lock_guard lock(lock_);
    std::unique_lock f(fields_);
    if (connecting_) return;
    if (on && transportID_ == kNoID) {
        const int32_t before = state_;
        const TVariant props = props_;
        // Set first: the factory may finish the request before this call returns.
        state_ = lsConnectRequested;
        connecting_ = true;
        carrierLostEarly_ = false;
        f.unlock();
        try {
            ServerFactory().ConnectTransport(this, props);
        } catch (...) {
            // Not queued: nothing is under way, and the link stays as it was.
            f.lock();
            state_ = before;
            connecting_ = false;
            throw;
        }
    } else if (!on && transportID_ != kNoID) {
        const int32_t id = transportID_;
        state_ = lsDisconnecting;
        transportID_ = kNoID;  // notices for the old transport no longer reach this link
        f.unlock();
        ServerFactory().ReleaseTransport(id);
        ChangeState(lsDisconnected);
    }
}

int32_t TAnyTransportLink::GetID() {
    return ListenedTransportID();
}

void TAnyTransportLink::AddTask(const TVariant& task) {
    const int command = ToRequestValue(task).ToInt();  // throws when not an integer
    std::lock_guard lock(lock_);
    if (command == kAbortConnect) ServerFactory().AbortConnectOf(this);
}

int32_t TAnyTransportLink::State() {
    std::lock_guard f(fields_);
    return state_;
}

bool TAnyTransportLink::Connecting() {
    std::lock_guard f(fields_);
    return connecting_;
}

int32_t TAnyTransportLink::ListenedTransportID() const {
    std::lock_guard f(fields_);
    return transportID_;
}

void TAnyTransportLink::SetListenedTransportID(int32_t id) {
    std::lock_guard f(fields_);
    transportID_ = id;
}

void TAnyTransportLink::TransportStateChanged(int32_t id, int32_t state) {
    ChangeState(state, {}, id);
}

void TAnyTransportLink::ConnectEnded(int32_t id) {
    std::lock_guard changes(changes_);
    ChangeState(id != kNoID ? lsConnected : lsDisconnected, id);
    bool lost = false;
    {
        std::lock_guard f(fields_);
        std::swap(lost, carrierLostEarly_);
    }
    if (lost && id != kNoID) ChangeState(kCarrierLostState, {}, id);
}

void TAnyTransportLink::ChangeState(int32_t newState, std::optional<int32_t> newID,
                                    std::optional<int32_t> from) {
    std::lock_guard changes(changes_);
    int32_t old, id;
    {
        std::lock_guard f(fields_);
        if (from && *from != transportID_) return;  // stale
        // The transport's watch starts before the connector announces the end: a carrier
        // lost meanwhile must not come before "connected" and be covered by it.
        if (from && connecting_ && newState == kCarrierLostState) {
            carrierLostEarly_ = true;
            return;
        }
        old = state_;
        state_ = newState;
        if (newID) {
            // The end of a connection request: the client may act on it at once.
            transportID_ = *newID;
            connecting_ = false;
        }
        id = transportID_;
    }
    if (onChange_) onChange_(old, newState, id);
}

}  // namespace trelon
