// A factory and a log keeper for one test, with a fake transport and a fake master whose
// behaviour the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "core/model/server_factory.h"
#include "logged_factory.h"
#include "test_dir.h"

namespace trelon::test {

inline constexpr int kFakeTransportKind = 90;
inline constexpr int kFakeMasterKind = 91;
inline constexpr int kDiallingKind = 92;

// Props: [kind, port name, speed]. Port "bad" cannot be opened, nor a port another fake
// transport holds open (as a locked serial port).
class TFakeTransport : public TBaseTransport {
  public:
    TFakeTransport() : TBaseTransport(tkRS232) {}
    // The answer is an echo of the request; Exchange, when set, decides success.
    std::function<bool(TBaseTransportTask&)> Exchange;
    std::vector<int32_t> Performed;  // QIDs in the order exchanged
    std::mutex Mutex;

    void SetProps(const TVariant& props) override { props_ = props; }
    bool Connect(TEvent*) override {
        std::lock_guard lock(OpenPortsMutex());
        return props_[1].ToText() != "bad" && OpenPorts().insert(props_[1].ToText()).second &&
               (open_ = true);
    }
    void Disconnect() override {
        if (CloseGate) CloseGate->Wait();
        std::lock_guard lock(OpenPortsMutex());
        if (open_) OpenPorts().erase(props_[1].ToText());
        open_ = false;
    }
    TEvent* CloseGate = nullptr;  // when set, closing waits for it
    static std::set<std::string>& OpenPorts() {
        static std::set<std::string> ports;
        return ports;
    }
    static std::mutex& OpenPortsMutex() {
        static std::mutex m;
        return m;
    }
    bool SameProps(const TVariant& p) const override {
        return SamePort(p) && p[2].ToInt() == props_[2].ToInt();
    }
    bool SamePort(const TVariant& p) const override { return p[1].ToText() == props_[1].ToText(); }

  protected:
    bool ExchangeTask(TBaseTransportTask& task) override {
        {
            std::lock_guard lock(Mutex);
            Performed.push_back(task.QID);
        }
        RxLen = task.DataLen;
        std::copy_n(task.Data.begin(), task.DataLen, RxData.begin());
        return !Exchange || Exchange(task);
    }

  private:
    TVariant props_;
    bool open_ = false;
};

// What the dialling transports of one test did.
struct TDials {
    TEvent Dialling;  // set when a dial has begun
    std::atomic<int> Count{0};
    std::atomic<int> Aborted{0};
};

// Its connect dials until it is aborted (a minute at most) and then fails.
class TDiallingFake : public TFakeTransport {
  public:
    explicit TDiallingFake(TDials& dials) : dials_(dials) {}
    bool Connect(TEvent* abort) override {
        ++dials_.Count;
        dials_.Dialling.Set();
        if (abort && abort->Wait(60'000)) ++dials_.Aborted;
        return false;
    }

  private:
    TDials& dials_;
};

// A generic transport object as the factory sees it: follows a transport, records states.
class TListener : public ITransportStateListener {
  public:
    int32_t ListenedTransportID() const override { return id_; }
    void SetListenedTransportID(int32_t id) override { id_ = id; }
    void TransportStateChanged(int32_t, int32_t state) override {
        std::lock_guard lock(mutex_);
        States.push_back(state);
        cv_.notify_all();
    }
    void ConnectEnded(int32_t id) override {
        id_ = id;
        std::lock_guard lock(mutex_);
        Ended.push_back(id);
        cv_.notify_all();
    }
    // Waits until the predicate over the records holds; false after 20 s.
    bool WaitFor(const std::function<bool(TListener&)>& done) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return done(*this); });
    }
    std::vector<int32_t> States;  // under the records' lock (WaitFor)
    std::vector<int32_t> Ended;

  private:
    std::atomic<int32_t> id_{kNoID};
    std::mutex mutex_;
    std::condition_variable cv_;
};

// Collects what transports give back.
class TFakeMaster : public TBaseMaster {
  public:
    TFakeMaster() : TBaseMaster(0) {}
    void AcceptAnswer(TTransportTaskPtr task) override {
        std::lock_guard lock(mutex_);
        Answers.push_back(std::move(task));
        cv_.notify_all();
    }
    void SetProps(const TVariant&) override {}
    void AddTask(const TVariant&) override {}
    bool AddInplaceTask(const TVariant&, TVariant&, int64_t) override { return false; }
    // Waits until n answers have come.
    bool WaitAnswers(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return Answers.size() >= n; });
    }
    std::vector<TTransportTaskPtr> Answers;

  protected:
    void ProcessTask(TBaseMasterTask&) override {}

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

class ModelTest : public ::testing::Test {
  protected:
    ModelTest();

    TServerFactory& Factory() { return factory_.Factory(); }
    static TVariant Props(const char* port, int speed, int kind = kFakeTransportKind);
    // A started fake transport / fake master known to the factory.
    std::shared_ptr<TFakeTransport> Transport(const char* port = "p", int speed = 1);
    std::shared_ptr<TFakeMaster> Master();
    // A task of the master with a QID.
    TTransportTaskPtr Task(const TBaseTransport& t, int32_t masterID, int32_t qid, int tries = 1);
    // The log so far.
    std::string Log() { return factory_.Log(); }
    int Count(const std::string& text) { return factory_.Count(text); }

    TTestDir dir_{"model"};
    TDials dials_;
    TLoggedFactory factory_{dir_};
};

}  // namespace trelon::test
