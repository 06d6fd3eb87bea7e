// BBComMaster against the substitute instrument on a virtual line: every request kind over
// the bus on both line kinds, initialisation, sharing a channel, withdrawing requests, a
// release in the middle of an exchange, and an instrument that goes and comes back.
#include <QDBusMessage>
#include <QDBusReply>
#include <chrono>

#include "bb_server_fixture.h"
#include "bbsim_line.h"

namespace trelon::test {
namespace {

using namespace std::chrono_literals;
using bbsim::TBBInstrument;
using bbsim::TBBLine;
using bbsim::TLineKind;

// The instrument and the object are both opened at this speed. The shared-channel test relies on a
// second speed being refused.
constexpr int kSpeed = 19200;
constexpr int kRs485Address = 5;

QVariant Arg(const TVariant& v) {
    return ToArg(v);
}

// Each int becomes a vtByte element. For example, {1, 2, 0xFE} gives a three-element byte array,
// which Ints turns back into {1, 2, 254}.
TVariant Bytes(std::vector<int> bytes) {
    std::vector<TVariant> items;
    for (int b : bytes) items.push_back(TVariant::OfInt(vtByte, b));
    return TVariant::Array(vtByte, std::move(items));
}

std::vector<int> Ints(const TVariant& v) {
    std::vector<int> out;
    for (const TVariant& b : v.Items()) out.push_back(int(b.ToInt()));
    return out;
}

// LinkType is the value written to the object's LinkType property (0 for kRs232, 2 for kRs485).
// Kind is the simulator's own line kind. Address is both the instrument's address and the object's
// BBAddress.
struct TLine {
    const char* Name;
    int LinkType;
    TLineKind Kind;
    int Address;
};
// gtest uses this to print the parameter by its Name.
void PrintTo(const TLine& line, std::ostream* os) {
    *os << line.Name;
}

const TLine kRs232{"RS232", 0, TLineKind::RS232, 1};
const TLine kRs485{"RS485", 2, TLineKind::RS485, kRs485Address};

class BBComMasterSimBase : public BBServerFixture {
  protected:
    void StartInstrument(const TLine& line) {
        // The instrument sits on end B, the server's objects open end A. Assigning a new TBBLine
        // destroys any previous one first.
        instrument_ = std::make_unique<TBBLine>(line_->Path(TEnd::B), line.Kind, kSpeed,
                                                TBBInstrument(uint8_t(line.Address)));
    }
    // Attaches c with the instrument's address and tolerant timing.
    void Open(TBBClient& c, const TLine& line) {
        // The address is sent as a uchar so that it travels as a byte on the bus.
        c.Set("BBAddress", QVariant::fromValue(uchar(line.Address)));
        c.Set("Retries", 3);
        c.Set("Before", 1000);
        ASSERT_TRUE(Attach(c, *line_, line.LinkType, kSpeed));
    }
    // Request arguments after the address: Retries 3, Period, Before 1000, Between 70,
    // Betweens 1.
    static QVariantList Args(int qid, int bbAddr, int address, int period = 0) {
        // The order of the list is QID, BBAddr, ParAddr, Retries, Period, Before, Between,
        // Betweens. A Period of 0 makes a one-shot request.
        return {qid, bbAddr, address, 3, period, 1000, 70, 1};
    }
    TBBEvent Result(TBBClient& c, int qid) {
        // Next waits for the client's event of this QID. When none comes, the failure is recorded
        // and an empty event is returned so the test can go on.
        std::optional<TBBEvent> e = c.Next(qid);
        EXPECT_TRUE(e.has_value()) << "no event for QID " << qid;
        return e.value_or(TBBEvent{});
    }
    // The Echo of the class factory, timed.
    std::chrono::milliseconds Echo(QDBusConnection& bus) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(kServerName, "/TrelonSrv", "TrelonSrv.Factory", "Echo");
        m.setArguments({Arg(TVariant(1))});
        auto start = std::chrono::steady_clock::now();
        // This blocks for up to 30 s, so a stalled bus thread shows up as a long duration rather
        // than a hang.
        QDBusMessage reply = bus.call(m, QDBus::Block, 30000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    std::unique_ptr<TBBLine> instrument_;
};

class BBComMasterSim : public BBComMasterSimBase, public ::testing::WithParamInterface<TLine> {};

TEST_P(BBComMasterSim, EveryRequestKindOverTheBus) {
    const TLine& line = GetParam();
    StartInstrument(line);
    Open(*client_, line);
    const int a = line.Address;
    TBBClient& c = *client_;

    // A ParAddr of 0x10FF is parameter code 0x10 with index 0xFF, which means no index.
    c.Call("ReadInt", Args(1, a, 0x10FF));
    TBBEvent e = Result(c, 1);
    EXPECT_EQ(e.Name, "OnReadInt");
    EXPECT_EQ(e.Args.value(1).toInt(), a);
    EXPECT_EQ(e.Args.value(2).toInt(), 0x10FF);
    EXPECT_EQ(e.Value().toInt(), 1234);
    EXPECT_EQ(e.Result(), kOK);

    c.Call("ReadFloat", Args(2, a, 0x20FF));
    e = Result(c, 2);
    EXPECT_EQ(e.Name, "OnReadFloat");
    EXPECT_EQ(e.Value().toDouble(), 12.5);

    c.Call("ReadStr", Args(3, a, 0x11FF));
    e = Result(c, 3);
    EXPECT_EQ(e.Name, "OnReadStr");
    EXPECT_EQ(e.Value().toString(), QString("Прибор-имитатор BitBus"));

    // operator<< appends the value to write after the eight request arguments.
    c.Call("WriteInt", Args(4, a, 0x12FF) << 77);
    e = Result(c, 4);
    EXPECT_EQ(e.Name, "OnWriteInt");
    EXPECT_EQ(e.Value().toInt(), 77);
    EXPECT_EQ(e.Result(), kOK);

    c.Call("WriteFloat", Args(5, a, 0x20FF) << 3.75);
    e = Result(c, 5);
    EXPECT_EQ(e.Name, "OnWriteFloat");
    EXPECT_EQ(e.Value().toDouble(), 3.75);

    c.Call("WriteStr", Args(6, a, 0x30FF) << QString("Готово"));
    e = Result(c, 6);
    EXPECT_EQ(e.Name, "OnWriteStr");
    EXPECT_EQ(e.Value().toString(), QString("Готово"));
    // The string just written to 0x30FF is read back to show that the write reached the
    // instrument.
    c.Call("ReadStr", Args(7, a, 0x30FF));
    EXPECT_EQ(Result(c, 7).Value().toString(), QString("Готово"));

    c.Call("WriteMem", Args(8, a, 0x0100) << Arg(Bytes({1, 2, 0xFE})));
    e = Result(c, 8);
    EXPECT_EQ(e.Name, "OnWriteMem");
    EXPECT_EQ(e.Result(), kOK);
    // The trailing 3 is the byte count. It reads back exactly the three bytes written at 0x0100.
    c.Call("ReadMem", Args(9, a, 0x0100) << 3);
    e = Result(c, 9);
    EXPECT_EQ(e.Name, "OnReadMem");
    EXPECT_EQ(Ints(e.Bytes()), (std::vector<int>{1, 2, 0xFE}));

    c.Call("Run", Args(10, a, 0x00FF));
    e = Result(c, 10);
    EXPECT_EQ(e.Name, "OnRun");
    // OnRun carries four arguments, the third of which is the run's address.
    EXPECT_EQ(e.Args.size(), 4);
    EXPECT_EQ(e.Args.value(2).toInt(), 0x00FF);
    EXPECT_EQ(e.Result(), kOK);

    // Exchange: the frame's bytes from its code on; all of the answer's payload comes back.
    c.Call("Exchange", {11, 0, Arg(Bytes({0x10}))});
    e = Result(c, 11);
    EXPECT_EQ(e.Name, "OnExchange");
    EXPECT_EQ(e.Result(), kOK);
    EXPECT_EQ(Ints(e.Bytes()), (std::vector<int>{'1', '2', '3', '4', 0}));

    // The first archive record of the second bank: its number 1, then day, month, year.
    c.Call("ReadArchiv", {12, 1, 0u,
                          Arg(TVariant::Array(vtInteger, {TVariant(17), TVariant(17), TVariant(17),
                                                          TVariant(17)}))});
    e = Result(c, 12);
    EXPECT_EQ(e.Name, "OnExchange");
    ASSERT_EQ(e.Result(), kOK);
    std::vector<int> record = Ints(e.Bytes());
    // The size is asserted before record[0] is read, so a short record fails the test instead of
    // indexing past the end.
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[0], 1);

    // Refused by the instrument: an unknown parameter.
    c.Call("ReadInt", Args(13, a, 0x77FF));
    EXPECT_EQ(Result(c, 13).Result(), kNO);
}

TEST_P(BBComMasterSim, APeriodicReadSurvivesTheInstrumentGoingAndComingBack) {
    const TLine& line = GetParam();
    StartInstrument(line);
    Open(*client_, line);
    QDBusConnection watcher = bus_->Connect("watcher");
    std::chrono::milliseconds slowestEcho{0};
    // Waits for the next result of QID 1 while the factory's Echo is timed throughout.
    auto next = [&] {
        std::optional<TBBEvent> found;
        EXPECT_TRUE(WaitUntil(
            [&] {
                // Every poll also times one Echo on another connection, and slowestEcho keeps the
                // maximum over the whole test.
                slowestEcho = std::max(slowestEcho, Echo(watcher));
                for (auto it = client_->Events.begin(); it != client_->Events.end(); ++it)
                    if (it->QID() == 1) {
                        found = *it;
                        // Only the first event of QID 1 is removed, so the next call finds the
                        // following one. Events of other QIDs stay.
                        client_->Events.erase(it);
                        return true;
                    }
                return false;
            },
            30000));
        return found.value_or(TBBEvent{});
    };
    // The request is periodic, with Period 200, one attempt and Before 300. This makes results,
    // and failures, arrive quickly.
    client_->Call("ReadInt", {1, line.Address, 0xA2FF, 1, 200, 300, 70, 1});
    EXPECT_EQ(next().Result(), kOK);
    instrument_.reset();  // the instrument is gone
    // Results already under way when the instrument vanished may still be kOK. This loop drains
    // them and stops at the first other result.
    while (next().Result() == kOK) {
    }
    // Once the instrument is silent, the result after that must be kERL, a line error.
    EXPECT_EQ(next().Result(), kERL);
    StartInstrument(line);
    // After the restart, failures are skipped until the first kOK. The result after that must also
    // succeed and carry the instrument's value, 5.
    while (next().Result() != kOK) {
    }
    TBBEvent back = next();
    EXPECT_EQ(back.Result(), kOK);
    EXPECT_EQ(back.Value().toInt(), 5);
    // FreeTask stops the periodic request before teardown.
    client_->Call("FreeTask", {1});
    // The bus thread never waits on the line.
    std::printf("slowest Echo while the line failed: %lld ms\n",
                static_cast<long long>(slowestEcho.count()));
    RecordProperty("SlowestEchoMs", int(slowestEcho.count()));
    // The periodic read and its line failures must never hold the factory's Echo up for 5 s or
    // more.
    EXPECT_LT(slowestEcho, 5000ms);
}

TEST_P(BBComMasterSim, ThePythonExampleReadsTheNameAndTheBaudCode) {
    const TLine& line = GetParam();
    StartInstrument(line);
    QProcess example;
    // The example script runs as its own process against the same end A. It takes the line kind in
    // lower case, for example "rs485".
    example.start("/usr/bin/python3",
                  {QString(TRELON_SOURCE_DIR) + "/docs/bbcommaster_example.py", "--port",
                   PortOf(*line_), "--line", QString(line.Name).toLower(), "--address",
                   QString::number(line.Address), "--speed", QString::number(kSpeed)});
    ASSERT_TRUE(example.waitForFinished(60000));
    const QString out = QString::fromUtf8(example.readAllStandardOutput());
    EXPECT_EQ(example.exitCode(), 0) << example.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("text: Прибор-имитатор BitBus")) << out.toStdString();
    EXPECT_TRUE(out.contains("integer: 5")) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, BBComMasterSim, ::testing::Values(kRs232, kRs485),
                         [](const auto& info) { return std::string(info.param.Name); });

// An instrument on the line and the client's object attached to it.
template <const TLine& line>
class BBComMasterSimOn : public BBComMasterSimBase {
  protected:
    void SetUp() override {
        // The base SetUp must run first, because it starts the server and makes line_, which the
        // instrument and Open need.
        BBComMasterSimBase::SetUp();
        StartInstrument(line);
        Open(*client_, line);
    }
};
using BBComMasterSim232 = BBComMasterSimOn<kRs232>;
using BBComMasterSim485 = BBComMasterSimOn<kRs485>;

TEST_F(BBComMasterSim232, TwoObjectsShareAChannelAndAThirdAtAnotherSpeedIsRefused) {
    // A second object on the same port and speed shares the channel. The third asks for 9600 on a
    // port already open at 19200, so Connect answers false rather than nothing.
    TBBClient second(bus_->Connect("second"));
    Open(second, kRs232);
    TBBClient third(bus_->Connect("third"));
    third.Set("ComPort", PortOf(*line_));
    third.Set("ComSpeed", 9600);
    EXPECT_EQ(third.Connect(true), std::optional<bool>(false));
    client_->Call("ReadInt", Args(1, 1, 0x10FF));
    // Both objects use QID 1, and each gets its own result, so QIDs are kept apart per object.
    second.Call("ReadInt", Args(1, 1, 0xA2FF));
    EXPECT_EQ(Result(*client_, 1).Value().toInt(), 1234);
    EXPECT_EQ(Result(second, 1).Value().toInt(), 5);
}

TEST_F(BBComMasterSim232, FreeTaskWithdrawsOnlyThisObjectsRequestsOfTheQID) {
    TBBClient second(bus_->Connect("second"));
    Open(second, kRs232);
    // Both requests are periodic with Period 100, so events of QID 7 keep arriving for both
    // objects.
    client_->Call("ReadInt", Args(7, 1, 0x10FF, 100));
    second.Call("ReadInt", Args(7, 1, 0xA2FF, 100));
    EXPECT_EQ(Result(*client_, 7).Result(), kOK);
    EXPECT_EQ(Result(second, 7).Result(), kOK);
    client_->Call("FreeTask", {7});
    // A later request's event follows every event sent before the withdrawal.
    client_->Call("ReadInt", Args(8, 1, 0x10FF));
    EXPECT_EQ(Result(*client_, 8).Result(), kOK);
    // Every QID 7 event sent before the withdrawal came before event 8, so clearing here removes
    // them all. Anything arriving later is a failure.
    client_->Events.clear();
    // The second object's request of the same QID keeps running.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Result(second, 7).Result(), kOK);
    EXPECT_TRUE(client_->Events.empty()) << client_->Events.size() << " events after FreeTask";
    second.Call("FreeAllTasks", {});
}

TEST_F(BBComMasterSim232, ARequestOnTheLineWhenItsObjectIsReleasedGetsNoEvent) {
    TBBClient second(bus_->Connect("second"));
    Open(second, kRs232);
    // The instrument's answers are delayed by 500 ms, so the request is still in progress on the
    // line when its object is released.
    instrument_->Edit([](TBBInstrument& i) { i.Knobs().Slow = 500ms; });
    const uint64_t answersBefore = line_->Counters(TDirection::BtoA).SentBytes;
    client_->Call("ReadInt", Args(1, 1, 0x10FF));
    ASSERT_TRUE(line_->WaitFrame(TDirection::AtoB, 20s).has_value());  // on the line
    client_->Object().Release();
    // The other object's request follows on the same channel; by its event every event of
    // the first one would have come.
    second.Call("ReadInt", Args(2, 1, 0xA2FF));
    EXPECT_EQ(Result(second, 2).Result(), kOK);
    EXPECT_GT(line_->Counters(TDirection::BtoA).SentBytes, answersBefore);
    // The message after << is built only when the expectation fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(client_->Events.empty()) << client_->Events.front().Name.toStdString();
}

TEST_F(BBComMasterSim232, TheServerEndsInOrderWithObjectsAttachedAndRequestsQueued) {
    TBBClient second(bus_->Connect("second"));
    second.Set("ComPort", PortOf(*line_));
    // The second object is told to connect without waiting, so the server may end while its open
    // is still pending.
    second.Set("Connected", true);  // still opening when the end comes, perhaps
    // A Period of 50 keeps requests queued when terminate arrives. TearDown's StopServer then
    // finds the process already ended.
    client_->Call("ReadInt", Args(1, 1, 0x10FF, 50));
    ASSERT_EQ(Result(*client_, 1).Result(), kOK);
    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(20000));
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.exitCode(), 0);
}

TEST_F(BBComMasterSim485, InitAnswersWithOnExchangeAndItsLateEndIsNoAnswerToWhatFollows) {
    // The instrument's end of initialisation is delayed by 2 s, so it reaches the line after Init
    // has already reported.
    instrument_->Edit([](TBBInstrument& i) { i.Knobs().InitDelay = 2000ms; });
    client_->Call("Init", {1});
    TBBEvent e = Result(*client_, 1);
    EXPECT_EQ(e.Name, "OnExchange");
    EXPECT_EQ(e.Result(), kOK);
    EXPECT_GT(e.Bytes().Size(), 0u);
    // The instrument's first answer, then its end of the initialisation from address 0.
    ASSERT_TRUE(line_->WaitFrame(TDirection::BtoA, 20s).has_value());
    ASSERT_TRUE(line_->WaitFrame(TDirection::BtoA, 20s).has_value());
    // This read must get its own answer and not the late initialisation frame, so its value is the
    // instrument's 5.
    client_->Call("ReadInt", Args(2, kRs485Address, 0xA2FF));
    e = Result(*client_, 2);
    EXPECT_EQ(e.Result(), kOK);
    EXPECT_EQ(e.Value().toInt(), 5);
}

}  // namespace
}  // namespace trelon::test
