// The master half of an AnyMaster object, free of the bus: one Modbus master created by the
// factory on the first props, bound by identifier to a transport, with its requests and
// their results.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "core/model/base_master.h"
#include "core/ordered_mutex.h"
#include "variant.h"

namespace trelon {

// Longest wait of an in-place request, ms: the reply must reach a client whose bus call
// times out after 25 s.
inline constexpr int32_t kMaxInplaceTimeoutMs = 20'000;

// The wait an in-place request is given for the client's ATimeout: below 0 none, at most
// kMaxInplaceTimeoutMs.
int32_t InplaceTimeout(int32_t requestedMs);

class TAnyMasterLink {
  public:
    // Receives every result array that is not for an in-place request, on the master's
    // thread, until the link is closed.
    explicit TAnyMasterLink(TExchangeHandler onResult);
    ~TAnyMasterLink();
    TAnyMasterLink(const TAnyMasterLink&) = delete;
    TAnyMasterLink& operator=(const TAnyMasterLink&) = delete;

    // Each throws with the reason when the master is missing (or refuses); requests are
    // ignored while no transport identifier was given.
    void SetProps(const TVariant& props);
    void SetTransportID(int32_t id);
    void AddTask(const TVariant& request);
    void FreeTask(int32_t qid);
    void FreeAllTasks();
    // Queues the request and waits up to timeoutMs (clamped to 0..kMaxInplaceTimeoutMs) for
    // its result array; empty when none came or no transport was given. Blocks the caller.
    TVariant AddInplaceTask(const TVariant& request, int32_t timeoutMs);

    int32_t MasterID();
    int32_t TransportID();

    // No result is reported after this; the master's requests are cancelled and the master
    // is freed by the factory. Called once, by the destructor at the latest.
    void Close();

  private:
    struct TResults;  // what the master's result handler shares with the link
    std::shared_ptr<TBaseMaster> Master(const char* operation);

    TOrderedMutex lock_{TLockLevel::ObjectProperties};
    TVariant props_;
    int32_t masterID_ = kNoID;
    int32_t transportID_ = kNoID;
    bool closed_ = false;
    std::shared_ptr<TResults> results_;
};

}  // namespace trelon
