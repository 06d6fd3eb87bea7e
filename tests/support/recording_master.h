// A master that keeps what transports give back, with the moment each task came, for a test
// to take one by one; and the request a test queues on a transport in its name.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/model/server_factory.h"

namespace trelon::test {

class TRecordingMaster : public TBaseMaster {
  public:
    using TClock = std::chrono::steady_clock;
    static constexpr int kKind = 92;

    struct TAnswer {
        TTransportTaskPtr Task;
        TClock::time_point At;
        std::vector<uint8_t> Bytes() const {
            return std::vector<uint8_t>(Task->Data.begin(), Task->Data.begin() + Task->DataLen);
        }
    };

    TRecordingMaster() : TBaseMaster(0) {}
    // Registers the kind with the factory and creates one there.
    static std::shared_ptr<TRecordingMaster> CreateIn(TServerFactory& factory) {
        factory.RegisterMasterKind(kKind, [] { return std::make_shared<TRecordingMaster>(); });
        int32_t id = factory.CreateMaster(TVariant::Array(vtVariant, {TVariant(kKind)}), {});
        return std::dynamic_pointer_cast<TRecordingMaster>(factory.FindMaster(id));
    }

    void AcceptAnswer(TTransportTaskPtr task) override {
        const auto at = TClock::now();
        std::lock_guard lock(mutex_);
        answers_.push_back({std::move(task), at});
        cv_.notify_all();
    }
    void SetProps(const TVariant&) override {}
    void AddTask(const TVariant&) override {}
    bool AddInplaceTask(const TVariant&, TVariant&, int64_t) override { return false; }

    // The next task given back; nothing when none came within the guard.
    std::optional<TAnswer> Next(std::chrono::milliseconds guard) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, guard, [&] { return !answers_.empty(); })) return std::nullopt;
        TAnswer a = std::move(answers_.front());
        answers_.pop_front();
        return a;
    }
    // A new task of the transport carrying the bytes as this master's request 1.
    TTransportTaskPtr Request(TBaseTransport& transport, const std::vector<uint8_t>& bytes) {
        TTransportTaskPtr task = transport.NewTask();
        task->MasterID = ID();
        task->QID = 1;
        task->DataLen = int32_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), task->Data.begin());
        return task;
    }

  protected:
    void ProcessTask(TBaseMasterTask&) override {}

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<TAnswer> answers_;
};

}  // namespace trelon::test
