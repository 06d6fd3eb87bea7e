#include <gtest/gtest.h>

#include <thread>

#include "core/event.h"
#include "model_fixture.h"

namespace trelon::test {
namespace {

TEST_F(ModelTest, TransportsAreSharedByPropsAndClosedWithTheLastUser) {
    auto first = Transport("ttyA", 9600);
    const int32_t id = first->ID();
    EXPECT_EQ(Factory().GetTransport(Props("ttyA", 9600)), id);
    const int32_t other = Factory().GetTransport(Props("ttyB", 19200));
    EXPECT_NE(other, id);
    EXPECT_EQ(Count("Создание транспорта RS232 (ID = " + std::to_string(id) + ")"), 1);

    Factory().ReleaseTransport(id);
    Factory().WaitIdle();
    EXPECT_NE(Factory().FindTransport(id), nullptr);  // still used by the second owner
    Factory().ReleaseTransport(id);
    Factory().WaitIdle();
    EXPECT_EQ(Factory().FindTransport(id), nullptr);
    EXPECT_EQ(Count("Удаление транспорта RS232 (ID = " + std::to_string(id) + ")"), 1);
    EXPECT_NE(Factory().FindTransport(other), nullptr);
}

TEST_F(ModelTest, FailuresOfCreationAreReportedAndLeaveNothingBehind) {
    EXPECT_EQ(Factory().GetTransport(Props("bad", 1)), kNoID);
    const std::string log = Log();
    EXPECT_NE(log.find("Создание транспорта RS232"), std::string::npos);
    EXPECT_NE(log.find("Удаление транспорта RS232"), std::string::npos);
    EXPECT_EQ(Factory().TransportCount(), 0u);

    try {
        Factory().GetTransport(Props("x", 1, 4));
        ADD_FAILURE() << "kind 4 was accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("TServerFactory.NewTransport: Result = nil", 0), 0u);
    }
    try {
        Factory().CreateMaster(TVariant::Array(vtVariant, {TVariant(1)}), {});
        ADD_FAILURE() << "master kind 1 was accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("TServerFactory.NewMaster: Result = nil", 0), 0u);
    }
    EXPECT_NE(Transport("ok", 1), nullptr);  // later lookups still work
}

TEST_F(ModelTest, ReleasingWhatDoesNotExistOnlyLogsEnterAndLeave) {
    Factory().ReleaseTransport(kNoID);
    Factory().FreeMaster(12345);
    Factory().WaitIdle();
    const std::string log = Log();
    for (const char* line :
         {"ServerFactory ftReleaseTransport enter", "ServerFactory ftReleaseTransport leave",
          "ServerFactory ftFreeMaster enter", "ServerFactory ftFreeMaster leave"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("Удаление"), std::string::npos);
}

TEST_F(ModelTest, ATransportServesInOrderAndRetriesBehindNewerTasks) {
    auto t = Transport();
    auto m = Master();
    TEvent gate;
    int failsLeft = 1;
    t->Exchange = [&](TBaseTransportTask& task) {
        if (task.QID == 1) gate.Wait();
        if (task.QID == 1 && failsLeft-- > 0) return false;
        return true;
    };
    for (int qid : {1, 2, 3}) {
        TTransportTaskPtr task = Task(*t, m->ID(), qid, qid == 1 ? 2 : 1);
        ASSERT_TRUE(t->AddTask(task));
    }
    gate.Set();
    ASSERT_TRUE(m->WaitAnswers(3));
    {
        std::lock_guard lock(t->Mutex);
        EXPECT_EQ(t->Performed, (std::vector<int32_t>{1, 2, 3, 1}));
    }
    std::vector<int32_t> order;
    for (auto& a : m->Answers) order.push_back(a->QID);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(m->Answers[2]->DataLen, 2);  // the answer of the successful retry
}

TEST_F(ModelTest, CancelledTasksComeBackUnperformedAndOrphansAreFreed) {
    auto t = Transport();
    auto m = Master();
    TEvent gate, inside;
    t->Exchange = [&](TBaseTransportTask&) {
        inside.Set();
        gate.Wait();
        return true;
    };
    const int64_t before = LiveTransportTasks();
    TTransportTaskPtr busy = Task(*t, m->ID(), 7);
    ASSERT_TRUE(t->AddTask(busy));
    ASSERT_TRUE(inside.Wait(20000));
    for (int qid : {8, 9}) {
        TTransportTaskPtr task = Task(*t, m->ID(), qid);
        ASSERT_TRUE(t->AddTask(task));
    }
    TTransportTaskPtr orphan = Task(*t, 99999, 10);  // no such master
    ASSERT_TRUE(t->AddTask(orphan));
    // Served after the orphan: its answer shows the orphan has been performed and freed.
    TTransportTaskPtr last = Task(*t, m->ID(), 11);
    ASSERT_TRUE(t->AddTask(last));
    t->CancelMasterTask(m->ID(), 9);
    gate.Set();
    ASSERT_TRUE(m->WaitAnswers(4));
    {
        std::lock_guard lock(t->Mutex);
        EXPECT_EQ(t->Performed, (std::vector<int32_t>{7, 8, 10, 11}));
    }
    EXPECT_TRUE(m->Answers[2]->Cancelled);
    EXPECT_EQ(m->Answers[2]->QID, 9);
    EXPECT_EQ(m->Answers[3]->QID, 11);
    m->Answers.clear();
    EXPECT_EQ(LiveTransportTasks(), before);  // the orphan was freed too
}

TEST_F(ModelTest, AClosingTransportGivesQueuedTasksBackAsDropped) {
    auto t = Transport();
    auto m = Master();
    TEvent gate, inside;
    t->Exchange = [&](TBaseTransportTask&) {
        inside.Set();
        gate.Wait();
        return true;
    };
    TTransportTaskPtr busy = Task(*t, m->ID(), 1);
    ASSERT_TRUE(t->AddTask(busy));
    ASSERT_TRUE(inside.Wait(20000));
    TTransportTaskPtr queued = Task(*t, m->ID(), 2);
    ASSERT_TRUE(t->AddTask(queued));
    Factory().ReleaseTransport(t->ID());
    // The factory waits for the exchange in progress; let it end once closing has begun.
    while (!t->Closing()) std::this_thread::yield();
    gate.Set();
    Factory().WaitIdle();
    ASSERT_TRUE(m->WaitAnswers(2));
    EXPECT_FALSE(m->Answers[0]->Dropped);
    EXPECT_TRUE(m->Answers[1]->Dropped);
    TTransportTaskPtr late = Task(*t, m->ID(), 3);
    EXPECT_FALSE(t->AddTask(late));  // refused, and left with the caller
    EXPECT_NE(late, nullptr);
}

// A port let go and opened again at once, at another speed, is free; a release of another
// port that is still closing holds nobody up.
TEST_F(ModelTest, APortClosedAndOpenedAgainAtOnceIsFree) {
    auto t = Transport("ttyR", 1);
    auto other = Transport("ttyQ", 1);
    TEvent gate, otherGate;
    t->CloseGate = &gate;
    other->CloseGate = &otherGate;
    Factory().ReleaseTransport(t->ID());
    Factory().ReleaseTransport(other->ID());  // closing until the end of the test
    t.reset();
    std::thread opener([&] { gate.Set(); });
    // Another speed is another transport: it needs the port the first one still holds.
    EXPECT_NE(Factory().GetTransport(Props("ttyR", 2)), kNoID);
    opener.join();
    EXPECT_NE(Factory().GetTransport(Props("ttyZ", 1)), kNoID);
    {
        std::lock_guard lock(TFakeTransport::OpenPortsMutex());
        EXPECT_EQ(TFakeTransport::OpenPorts().count("ttyQ"), 1u) << "closed already";
    }
    otherGate.Set();
    Factory().WaitIdle();
    EXPECT_EQ(Count("released ports still closing"), 0);
}

// A dial takes its time on a thread of its own: releases, frees and state notices queued
// behind it are performed meanwhile.
TEST_F(ModelTest, NothingWaitsBehindADial) {
    auto t = Transport("ttyD", 1);
    auto m = Master();
    TListener dialler, follower;
    Factory().RegisterAnyTransport(&dialler);
    Factory().RegisterAnyTransport(&follower);
    follower.SetListenedTransportID(t->ID());
    Factory().ConnectTransport(&dialler, Props("modem", 1, kDiallingKind));
    ASSERT_TRUE(dials_.Dialling.Wait(20'000));
    Factory().ReleaseTransport(t->ID());
    Factory().FreeMaster(m->ID());
    Factory().NotifyTransportState(t->ID(), 8);
    EXPECT_TRUE(follower.WaitFor([](TListener& l) { return !l.States.empty(); }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Factory().FindMaster(m->ID()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Factory().FindMaster(m->ID()), nullptr);
    // The port was closed: it opens again (the release is waited for if need be).
    EXPECT_NE(Factory().GetTransport(Props("ttyD", 2)), kNoID);
    EXPECT_EQ(dials_.Aborted, 0) << "the dial ended before the test was done";
    Factory().AbortConnect();
    EXPECT_TRUE(dialler.WaitFor([](TListener& l) { return l.Ended == std::vector{kNoID}; }));
    Factory().UnregisterAnyTransport(&dialler);
    Factory().UnregisterAnyTransport(&follower);
}

// Shutting down stops the dial in progress and opens nothing for the queued connects, whose
// requesters learn that they failed.
TEST_F(ModelTest, ShutdownAbortsTheDialAndWithdrawsQueuedConnects) {
    TListener dialler, queued;
    Factory().RegisterAnyTransport(&dialler);
    Factory().RegisterAnyTransport(&queued);
    Factory().ConnectTransport(&dialler, Props("modem", 1, kDiallingKind));
    ASSERT_TRUE(dials_.Dialling.Wait(20'000));
    Factory().ConnectTransport(&queued, Props("modem2", 1, kDiallingKind));
    Factory().ConnectTransport(&queued, Props("ttyS", 1));
    factory_.StopFactory();
    EXPECT_EQ(dials_.Count, 1);
    EXPECT_EQ(dials_.Aborted, 1);
    EXPECT_EQ(dialler.Ended, std::vector{kNoID});
    EXPECT_EQ(queued.Ended, (std::vector{kNoID, kNoID}));
    std::lock_guard lock(TFakeTransport::OpenPortsMutex());
    EXPECT_EQ(TFakeTransport::OpenPorts().count("ttyS"), 0u);
}

// A connection waiting for an earlier release to close (a modem hanging up) ends failed at
// once when its requester aborts it, and opens nothing.
TEST_F(ModelTest, AnAbortEndsAConnectionWaitingForAnEarlierRelease) {
    auto t = Transport("ttyW", 1);
    TEvent gate;
    t->CloseGate = &gate;
    Factory().ReleaseTransport(t->ID());
    t.reset();
    TListener l;
    Factory().RegisterAnyTransport(&l);
    Factory().ConnectTransport(&l, Props("ttyV", 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Count("a connection waits for released ports") == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Count("a connection waits for released ports"), 1);
    Factory().AbortConnectOf(&l);
    EXPECT_TRUE(l.WaitFor([](TListener& x) { return x.Ended == std::vector{kNoID}; }));
    {
        std::lock_guard lock(TFakeTransport::OpenPortsMutex());
        EXPECT_EQ(TFakeTransport::OpenPorts().count("ttyV"), 0u);
    }
    gate.Set();
    Factory().WaitIdle();
    Factory().UnregisterAnyTransport(&l);
}

TEST_F(ModelTest, AFoundMasterStaysAliveAfterItIsFreed) {
    auto m = Master();
    const int32_t id = m->ID();
    Factory().FreeMaster(id);
    Factory().WaitIdle();
    EXPECT_EQ(Factory().FindMaster(id), nullptr);
    EXPECT_EQ(m->ID(), id);  // the holder's copy is still valid
    EXPECT_EQ(Count("Удаление мастера Modbus (ID = " + std::to_string(id) + ")"), 1);
}

TEST_F(ModelTest, IdentifiersAreNeverReused) {
    std::set<int32_t> seen;
    for (int k = 0; k < 5; ++k) {
        auto m = Master();
        EXPECT_TRUE(seen.insert(m->ID()).second);
        Factory().FreeMaster(m->ID());
        Factory().WaitIdle();
    }
}

}  // namespace
}  // namespace trelon::test
