// The rig of the fault tests: a private bus that starts the real server by activation,
// two paced virtual lines with a libmodbus slave on each, and clients that queue many
// requests at once. Two clients share port 1, where the faults happen; a third works on
// port 2 and must not notice them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modbus_slave.h"
#include "private_bus.h"
#include "request_plan.h"
#include "virtual_line.h"

namespace trelon::test {

inline constexpr int kSpeed = 115200;
// Long beside the exchange time (a few ms), so that a stall of the test machine is not
// taken for a silent device.
inline constexpr int kAnswerDelayMs = 1000;
// A register only read, for fresh requests after a fault.
inline constexpr int kFreshRegister = 190;

// A virtual line whose far end is a slave with known register values.
struct TPort {
    TPort(const std::filesystem::path& dir, const std::string& name);
    std::string Path() const { return Line.Path(TEnd::A).string(); }
    TVirtualLine Line;
    TModbusSlave Slave;
};

// One client object on a port, with its plan and everything it has received.
struct TRigClient {
    TRigClient(QDBusConnection bus, TPort& port, int retries);
    void Queue(const TPlanned& p);
    // A one-shot read besides the plan; its result, or none in time.
    std::optional<TExchange> Fresh(int qid);
    TVerdict Check(bool upToOnce = false) const;
    // Every one-shot (or every periodic) request of the plan has had a result.
    bool AllHaveResults(bool periodic) const;
    bool OneShotsDone() const { return AllHaveResults(false); }

    TMBClient Client;
    TPort& Port;
    std::vector<TPlanned> Plan;
    std::set<int> FreshQids;
};

class TFaultRig : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TRigClient> NewClient(TPort& port, int retries, const QString& name);
    // Clients 0 and 1 on port 1, client 2 on port 2, each with its plan, queued in turns.
    void StartClients(int retries);
    int Results(int client) const;
    // Results with this code on port 1 so far.
    int CodesOnPort1(int code) const;
    // Every client's one-shot (or periodic) requests have all had a result.
    bool WaitForResults(bool periodic, int timeoutMs = 30000);
    bool WaitForOneShots() { return WaitForResults(false); }
    // Waits until every periodic request has had a result, then ends them (FreeTask on
    // client 0, FreeAllTasks on the others) and makes sure none comes afterwards: the result
    // of a fresh request comes after anything already on its way, and nothing of them after
    // it.
    void StopPeriodicRequests();
    static void ExpectFine(const TVerdict& v, int client);
    // Successful writes of the clients are in the slaves' registers.
    void ExpectWritesKept();
    // SIGKILL; returns once every client has seen the server leave the bus.
    void KillServer();
    uint ServerPid() { return bus_->OwnerPid(QString(kServerName)); }
    int ObjectCount();

    std::filesystem::path dir_;
    std::unique_ptr<TPrivateBus> bus_;
    std::unique_ptr<TPort> port1_, port2_;
    std::vector<std::unique_ptr<TRigClient>> clients_;
};

}  // namespace trelon::test
