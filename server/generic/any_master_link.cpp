/*
 * Implements TAnyMasterLink. Most operations take the link's lock, look up the master by
 * identifier in the server factory, and forward to it; AddInplaceTask drops the lock before it
 * waits. SetProps creates the master on its first call, and Close frees it. Results travel through
 * a shared TResults holder, which Close disconnects under its mutex, so the master's thread may
 * keep the holder after the link is gone.
 */
#include "any_master_link.h"

#include <algorithm>
#include <stdexcept>

#include "core/model/server_factory.h"
#include "request_value.h"

namespace trelon {

// Negative values become 0 and large ones are capped: -5 gives 0, 30000 gives 20000, 1500 stays
// 1500.
int32_t InplaceTimeout(int32_t requestedMs) {
    return std::clamp(requestedMs, 0, kMaxInplaceTimeoutMs);
}

// The master's handler holds this struct by shared pointer, so it stays valid for as long as the
// master keeps the handler.
struct TAnyMasterLink::TResults {
    std::mutex Mutex;  // leaf: held while one result is handed on
    TExchangeHandler Handler;

    void Deliver(const TVariant& r) {
        std::lock_guard lock(Mutex);
        if (Handler) Handler(r);
    }
};

TAnyMasterLink::TAnyMasterLink(TExchangeHandler onResult) : results_(std::make_shared<TResults>()) {
    results_->Handler = std::move(onResult);
}

TAnyMasterLink::~TAnyMasterLink() {
    Close();
}

void TAnyMasterLink::Close() {
    std::lock_guard lock(lock_);
    if (closed_) return;
    closed_ = true;
    {
        // Waits for a result being handed on; none after this.
        std::lock_guard r(results_->Mutex);
        results_->Handler = nullptr;
    }
    // The master may already be gone. When it is found, its requests are cancelled and its handler
    // removed before the factory is asked to free it.
    if (std::shared_ptr<TBaseMaster> m = ServerFactory().FindMaster(masterID_)) {
        m->CancelAll();
        m->SetExchangeHandler({});
    }
    ServerFactory().FreeMaster(masterID_);
}

std::shared_ptr<TBaseMaster> TAnyMasterLink::Master(const char* operation) {
    std::shared_ptr<TBaseMaster> m = ServerFactory().FindMaster(masterID_);
    if (!m) throw std::runtime_error(std::string("mi in TAnyMaster.") + operation + "() is nil");
    return m;
}

void TAnyMasterLink::SetProps(const TVariant& props) {
    std::lock_guard lock(lock_);
    // The props are converted and stored even after Close. Only the first call creates a master;
    // later calls update the existing one.
    props_ = ToRequestValue(props);
    if (closed_) return;
    if (masterID_ == kNoID) {
        std::shared_ptr<TResults> results = results_;
        masterID_ = ServerFactory().CreateMaster(
            props_, [results](const TVariant& r) { results->Deliver(r); });
        return;
    }
    Master("SetProps")->SetProps(props_);
}

void TAnyMasterLink::SetTransportID(int32_t id) {
    std::lock_guard lock(lock_);
    // The identifier is stored before the lookup. Without a master, this call throws, and later
    // requests reach Master() and throw too.
    transportID_ = id;
    Master("SetTransportID")->SetTransportID(id);
}

void TAnyMasterLink::AddTask(const TVariant& request) {
    std::lock_guard lock(lock_);
    // Requests are dropped without error until a transport identifier is set.
    if (transportID_ == kNoID) return;
    const TVariant converted = ToRequestValue(request);
    Master("AddTask")->AddTask(converted);
}

void TAnyMasterLink::FreeTask(int32_t qid) {
    std::lock_guard lock(lock_);
    if (transportID_ == kNoID) return;
    Master("FreeTask")->CancelQID(qid);
}

void TAnyMasterLink::FreeAllTasks() {
    std::lock_guard lock(lock_);
    if (transportID_ == kNoID) return;
    Master("FreeAllTasks")->CancelAll();
}

TVariant TAnyMasterLink::AddInplaceTask(const TVariant& request, int32_t timeoutMs) {
    std::shared_ptr<TBaseMaster> m;
    TVariant converted;
    {
        std::lock_guard lock(lock_);
        if (transportID_ == kNoID || closed_) return TVariant();
        converted = ToRequestValue(request);
        m = Master("AddInplaceTask");
    }
    // The wait holds no lock: closing the link cancels the request and ends it.
    TVariant answer;
    // The master fills answer. When no result arrives, answer stays empty.
    m->AddInplaceTask(converted, answer, InplaceTimeout(timeoutMs));
    return answer;
}

int32_t TAnyMasterLink::MasterID() {
    std::lock_guard lock(lock_);
    return masterID_;
}

int32_t TAnyMasterLink::TransportID() {
    std::lock_guard lock(lock_);
    return transportID_;
}

}  // namespace trelon
