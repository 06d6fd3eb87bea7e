// Processes that die with requests queued: a client killed leaves the other clients served
// and its port free; a server killed gives no result twice and comes back by activation.
#include <QProcess>

#include <csignal>

#include "fault_rig.h"
#include "modbus_codes.h"
#include "tolerant_settings.h"

namespace trelon::test {
namespace {

class ProcessFaults : public TFaultRig {};

TEST_F(ProcessFaults, AKilledClientLeavesTheOthersServedAndItsPortFree) {
    // The killed client opens port 1 first, so the others share its transport, and holds a
    // port of its own whose device never answers, so its requests there stay queued.
    TPort own(dir_, "port3");
    own.Slave.Silent(true);
    QProcess killed;
    killed.start("/usr/bin/python3",
                 {QString(TRELON_TEST_SOURCE_DIR) + "/support/queued_client.py", "--speed",
                  QString::number(kSpeed), "--answer-delay", QString::number(kAnswerDelayMs),
                  "--one-shot", "60", "--periodic", "2", "--period", "40",
                  QString::fromStdString(port1_->Path()), QString::fromStdString(own.Path())});
    QByteArray out;
    ASSERT_TRUE(WaitUntil([&] {
        out += killed.readAllStandardOutput();
        return killed.state() == QProcess::NotRunning || out.contains("ready");
    }));
    ASSERT_TRUE(out.contains("ready")) << killed.readAllStandardError().toStdString();
    StartClients(kTolerantRetries);
    killed.kill();
    killed.waitForFinished();

    ASSERT_TRUE(WaitForOneShots());
    StopPeriodicRequests();
    for (int c = 0; c < 3; ++c) {
        TVerdict v = clients_[c]->Check();
        ExpectFine(v, c);
        for (auto [code, n] : v.Codes) EXPECT_EQ(code, 0) << n << " results, client " << c;
    }
    ExpectWritesKept();
    // Its objects are gone; its own port opens again, at another speed.
    EXPECT_TRUE(WaitUntil([&] { return ObjectCount() == 3; }));
    TMBClient again(bus_->Connect("again"));
    again.Set("ComPort", QString::fromStdString(own.Path()));
    again.Set("ComSpeed", 9600);
    EXPECT_TRUE(WaitUntil([&] {
        again.Set("Connected", true);
        return again.Get("Connected").toBool();
    }));
}

TEST_F(ProcessFaults, AKilledServerGivesNoResultTwiceAndComesBackByActivation) {
    // The device of port 2 does not answer, so requests are still queued there whenever
    // the kill comes; port 1 is in full swing.
    port2_->Slave.Silent(true);
    StartClients(kTolerantRetries);
    ASSERT_TRUE(WaitUntil([&] { return Results(0) >= 5; }));
    const uint killedPid = ServerPid();
    KillServer();
    // What the clients see: some results, none twice, and errors for calls from now on.
    for (int c = 0; c < 3; ++c) {
        TVerdict v = clients_[c]->Check(true);
        ExpectFine(v, c);
        const int expected = c == 2 ? mbcNoAnswer : 0;
        for (auto [code, n] : v.Codes) EXPECT_EQ(code, expected) << n << " results, client " << c;
        EXPECT_THROW(clients_[c]->Client.Call("FreeAllTasks", {}), TBusError);
    }
    ASSERT_FALSE(clients_[2]->OneShotsDone());
    port2_->Slave.Silent(false);

    // Restarted clients: the bus starts a new server, which opens the ports again.
    std::vector<std::unique_ptr<TRigClient>> restarted;
    restarted.push_back(NewClient(*port1_, kTolerantRetries, "restarted1"));
    restarted.push_back(NewClient(*port2_, kTolerantRetries, "restarted2"));
    EXPECT_NE(ServerPid(), killedPid);
    for (auto& c : restarted) {
        std::optional<TExchange> e = c->Fresh(1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Result, 0);
        EXPECT_EQ(e->Value.ToInt(), ReadValue(kFreshRegister));
    }
}

}  // namespace
}  // namespace trelon::test
