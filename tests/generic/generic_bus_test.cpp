// AnyTransport and AnyMaster on the bus, from end to end: the real server, the rig
// simulator's flowmeter on a virtual line, and clients in C++ and in Python.
#include <gtest/gtest.h>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>

#include <deque>

#include "bus/server_proxy.h"
#include "bus/wire_value.h"
#include "log_text.h"
#include "private_bus.h"
#include "rig_sim.h"
#include "server_run.h"
#include "tolerant_settings.h"

namespace trelon::test {

// Interface names for calls; the event interface of each is the same name with "Events" appended.
const QString kTransport = QStringLiteral("TrelonSrv.IAnyTransport");
const QString kMaster = QStringLiteral("TrelonSrv.IAnyMaster");

// Both objects of one client, with the events they sent.
class TAnyClient : public QObject {
    Q_OBJECT
  public:
    // Creates both server objects on the given connection and routes their state and exchange
    // events into States and Results.
    explicit TAnyClient(QDBusConnection bus) : transport_(bus), master_(bus) {
        transport_.Create(QStringLiteral("TrelonSrv.AnyTransport"));
        master_.Create(QStringLiteral("TrelonSrv.AnyMaster"));
        transport_.ConnectEvent(kTransport + "Events", "OnStateChanged", this,
                                SLOT(OnStateChanged(int, int, int)));
        master_.ConnectEvent(kMaster + "Events", "OnExchange", this,
                             SLOT(OnExchange(trelon::TVariant)));
    }
    TServerObject& Transport() { return transport_; }
    TServerObject& Master() { return master_; }
    QVariantList T(const char* member, const QVariantList& args = {}) {
        return transport_.Call(kTransport, member, args);
    }
    QVariantList M(const char* member, const QVariantList& args = {}) {
        return master_.Call(kMaster, member, args);
    }
    void SetConnected(bool on) { transport_.SetProperty(kTransport, "Connected", on); }
    bool Connected() { return transport_.Property(kTransport, "Connected").toBool(); }
    // Waits for the next state change that ends in 0 or 1; returns it.
    std::array<int, 3> WaitSettled() {
        // Stays {-1, -1, -1} if nothing settles within 30 s. Intermediate states such as 16, 5 or
        // 6 are popped and dropped on the way.
        std::array<int, 3> last{-1, -1, -1};
        WaitUntil(
            [&] {
                while (!States.empty()) {
                    last = States.front();
                    States.pop_front();
                    if (last[1] == 0 || last[1] == 1) return true;
                }
                return false;
            },
            30'000);
        return last;
    }
    // The next result array of a QID.
    TVariant WaitResult(int qid) {
        // Stays an empty TVariant on time-out. Only the first match is removed, so results of
        // other QIDs stay queued, and the same QID can be waited for again.
        TVariant found;
        WaitUntil(
            [&] {
                for (auto it = Results.begin(); it != Results.end(); ++it)
                    if ((*it)[1].ToInt() == qid) {
                        found = *it;
                        Results.erase(it);
                        return true;
                    }
                return false;
            },
            30'000);
        return found;
    }

    // Filled only by the slots below; the wait helpers consume them from the front.
    std::deque<std::array<int, 3>> States;
    std::deque<TVariant> Results;

  public slots:
    void OnStateChanged(int oldState, int newState, int id) {
        States.push_back({oldState, newState, id});
    }
    void OnExchange(trelon::TVariant result) { Results.push_back(std::move(result)); }

  private:
    TServerObject transport_, master_;
};

namespace {

QVariant Arg(const TVariant& v) {
    return ToArg(v);
}
TVariant Values(std::vector<TVariant> items) {
    return TVariant::Array(vtVariant, std::move(items));
}
TVariant SerialProps(const std::string& port, int answerMs) {
    // RS-232 at 9600 baud (code 3), no flow control, answer time-out, gap unit.
    return Values({TVariant(0), TVariant(port), TVariant(3), TVariant(0), TVariant(answerMs),
                   TVariant(kTolerantInterByteMs)});
}
// The retry count comes from the tolerant settings, like the answer delay used for the transport.
TVariant MasterProps() {
    return Values({TVariant(0), TVariant(1), TVariant(0), TVariant(0), TVariant(kTolerantRetries),
                   TVariant(true), TVariant(true)});
}
// ReadInputRegs of one unsigned word.
TVariant ReadInput(int qid, int reg) {
    // The function code is given as a byte variant (vtByte), unlike the other items.
    return Values({TVariant(4), TVariant(qid), TVariant(0), TVariant(reg),
                   TVariant::OfInt(vtByte, 18), TVariant(1)});
}
// Holds the flowmeter's channel count, which SetUp sets to 3. Reads of it are therefore expected
// to give 3.
constexpr int kChannelCountRegister = 26;

class GenericObjectsOnTheBus : public ::testing::Test {
  protected:
    void SetUp() override {
        // Wire types are registered before any bus traffic, so TVariant arguments and events can
        // be marshalled. The simulator is started in the server's directory before the server
        // starts.
        RegisterWireTypes();
        bus_ = std::make_unique<TPrivateBus>(QString());
        rig::TStartup startup;
        startup.Directory = server_.Dir();
        sim_ = std::make_unique<rig::TRigSim>(rig_, startup);
        ASSERT_FALSE(sim_->Command("set fz channels 3").Error);
        ASSERT_TRUE(server_.Start(*bus_));
        client_ = std::make_unique<TAnyClient>(bus_->Connect("client"));
    }
    void TearDown() override {
        // The teardown runs in reverse order: the client's objects go first, then the server, then
        // the simulator's lines, and the bus last.
        client_.reset();
        server_.Finish();
        sim_.reset();
        bus_.reset();
    }
    std::string Port() const { return sim_->Lines().front()->Path().string(); }
    // Connects the client's transport and binds its master; the transport's identifier.
    int ConnectAndBind(int answerMs = kTolerantAnswerDelayMs) {
        // A serial link opens directly from state 3 to 1, so the first settled change must be (3,
        // 1, id). The ID returned by GetID has to match the one that change carried.
        client_->T("SetProps", {Arg(SerialProps(Port(), answerMs))});
        client_->SetConnected(true);
        const std::array<int, 3> s = client_->WaitSettled();
        EXPECT_EQ(s[0], 3);
        EXPECT_EQ(s[1], 1);
        EXPECT_TRUE(client_->Connected());
        const int id = client_->T("GetID", {-7}).value(0).toInt();
        EXPECT_EQ(id, s[2]);
        client_->M("SetProps", {Arg(MasterProps())});
        client_->M("SetTransportID", {id});
        return id;
    }

    // First member: its folder goes last.
    TServerRun server_{"generic_bus", std::string(kWideGapSettings) + "[LogKeeper]\nKeepLog=1\n"};
    std::unique_ptr<TPrivateBus> bus_;
    rig::TRig rig_{0};
    std::unique_ptr<rig::TRigSim> sim_;
    std::unique_ptr<TAnyClient> client_;
};

TEST_F(GenericObjectsOnTheBus, ARegisterIsReadThroughBothObjectsUntilTheTransportChanges) {
    // Before any connection, GetID returns -1 whatever argument it is given.
    EXPECT_EQ(client_->T("GetID", {5}).value(0).toInt(), -1);
    const int id = ConnectAndBind();
    client_->M("AddTask", {Arg(ReadInput(77, kChannelCountRegister))});
    TVariant r = client_->WaitResult(77);
    ASSERT_TRUE(r.IsArray()) << r.Debug();
    ASSERT_EQ(r.Size(), 6u);
    EXPECT_EQ(r[0].ToInt(), 4);
    EXPECT_EQ(r[2].ToInt(), 1);
    EXPECT_EQ(r[3].ToInt(), 4);
    EXPECT_EQ(r[4].ToInt(), 3);
    EXPECT_EQ(r[5].ToInt(), 0);

    client_->SetConnected(false);
    // A disconnect is announced as (2, 0) with no identifier.
    EXPECT_EQ(client_->WaitSettled(), (std::array<int, 3>{2, 0, -1}));
    EXPECT_FALSE(client_->Connected());
    // The master still names the old transport: 18 until it is bound again.
    client_->M("AddTask", {Arg(ReadInput(78, kChannelCountRegister))});
    EXPECT_EQ(client_->WaitResult(78)[5].ToInt(), 18);
    client_->SetConnected(true);
    const int again = client_->WaitSettled()[2];
    EXPECT_NE(again, id);  // identifiers are never reused
    client_->M("SetTransportID", {again});
    client_->M("AddTask", {Arg(ReadInput(79, kChannelCountRegister))});
    EXPECT_EQ(client_->WaitResult(79)[5].ToInt(), 0);
}

TEST_F(GenericObjectsOnTheBus, RefusedCallsComeBackAsErrorsAndTheObjectsStayUsable) {
    auto error = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const TBusError& e) {
            return e.Text().toStdString();
        }
        return "no error";
    };
    EXPECT_EQ(error([&] { client_->M("SetTransportID", {3}); }),
              "mi in TAnyMaster.SetTransportID() is nil");
    EXPECT_EQ(error([&] { client_->M("SetProps", {Arg(Values({TVariant(1)}))}); }),
              "TServerFactory.NewMaster: Result = nil");
    EXPECT_NE(error([&] { client_->T("AddTask", {Arg(TVariant("two"))}); }), "no error");
    EXPECT_NE(error([&] { client_->SetConnected(true); }), "no error");  // no props yet
    EXPECT_FALSE(client_->Connected());
    client_->T("SetProps", {Arg(Values({TVariant(9), TVariant("x")}))});  // nobody's kind
    client_->SetConnected(true);
    // A kind no one offers settles as a failed connection (3, 0, -1) instead of hanging.
    EXPECT_EQ(client_->WaitSettled(), (std::array<int, 3>{3, 0, -1}));
    // Full use after all these refusals shows that the objects stayed usable.
    ConnectAndBind();
}

// An in-place request waits aside: the bus answers meanwhile, a later call on the same
// object waits behind it, and releasing the object answers what still waits.
TEST_F(GenericObjectsOnTheBus, AnInplaceRequestIsAnsweredLaterWithoutHoldingUpTheBus) {
    // The answer comes 5 s late, well within the transport's wait: long enough that the
    // calls below are served while the in-place request waits, even on a loaded machine.
    ConnectAndBind(15'000);
    // Delays only the next answer of the flowmeter, by 5 s.
    ASSERT_FALSE(sim_->Command("fault fz slow 5000 times 1").Error);
    QDBusConnection c = client_->Master().Bus();
    // The calls are sent asynchronously with a 60 s limit, so the test thread can go on issuing
    // Echo calls while they are pending.
    auto post = [&](TServerObject& o, const QString& iface, const char* member,
                    const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(kServerName, o.Path(), iface, member);
        m.setArguments(args);
        return c.asyncCall(m, 60'000);
    };
    std::vector<QString> order;
    // Records the order in which calls finish, with "!" marking an error reply. Each watcher is
    // parented to the client and deletes itself once it has finished.
    auto watch = [&](QDBusPendingCall call, const QString& name) {
        auto* w = new QDBusPendingCallWatcher(call, client_.get());
        QObject::connect(w, &QDBusPendingCallWatcher::finished, [&order, name, w] {
            order.push_back(name + (w->isError() ? "!" : ""));
            w->deleteLater();
        });
        return w;
    };
    QDBusPendingCall inplace =
        post(client_->Master(), kMaster, "AddInplaceTask", {Arg(ReadInput(5, 26)), 15'000});
    watch(inplace, "inplace");
    // Sent on the same object after the in-place request. It must finish after it, giving the
    // order "inplace", "freetask".
    watch(post(client_->Master(), kMaster, "FreeTask", {99}), "freetask");
    // The factory and the other object answer while the in-place request waits.
    TServerObject factory(c);
    qint64 slowestEcho = 0;
    int echoesWhileWaiting = 0;
    // Blocking Echo calls to the factory. Those answered while the in-place request is still
    // pending show the bus was not held up, and at least one must be. The slowest time is only
    // printed.
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer t;
        t.start();
        QDBusMessage echo =
            QDBusMessage::createMethodCall(kServerName, "/TrelonSrv", "TrelonSrv.Factory", "Echo");
        echo.setArguments({Arg(TVariant(k))});
        QDBusMessage reply = c.call(echo, QDBus::Block, 10'000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        slowestEcho = std::max(slowestEcho, t.elapsed());
        if (!inplace.isFinished()) ++echoesWhileWaiting;
    }
    EXPECT_GT(echoesWhileWaiting, 0);
    EXPECT_TRUE(client_->Connected());
    std::printf("slowest Echo while an in-place request waited: %lld ms\n",
                static_cast<long long>(slowestEcho));
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }, 30'000));
    EXPECT_EQ(order, (std::vector<QString>{"inplace", "freetask"}));
    QDBusPendingReply<TVariant> r = inplace;
    ASSERT_FALSE(r.isError()) << r.error().message().toStdString();
    const TVariant result = r.value();
    ASSERT_TRUE(result.IsArray()) << result.Debug();
    EXPECT_EQ(result[1].ToInt(), 5);
    // Item 4 is the value read: the channel count of 3.
    EXPECT_EQ(result[4].ToInt(), 3);
    EXPECT_EQ(result[5].ToInt(), 0);
    EXPECT_TRUE(client_->Results.empty());  // in place: no OnExchange

    // Released while an in-place request waits on a silent device: answered, not lost.
    ASSERT_FALSE(sim_->Command("fault fz silent").Error);
    order.clear();
    watch(post(client_->Master(), kMaster, "AddInplaceTask", {Arg(ReadInput(6, 26)), 15'000}),
          "inplace");
    watch(post(client_->Master(), kMaster, "FreeAllTasks", {}), "freeall");
    // Releasing the object answers both pending calls with errors, still in the order they were
    // sent.
    client_->Master().Release();
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }, 30'000));
    EXPECT_EQ(order, (std::vector<QString>{"inplace!", "freeall!"}));
}

TEST_F(GenericObjectsOnTheBus, APythonClientReadsTheFlowmeterThroughBothObjects) {
    // The script gets the simulated port and register 26, with 90 s to finish.
    const TScriptRun run =
        RunPythonScript(*bus_, "generic/any_client.py",
                        {QString::fromStdString(Port()), "--register", "26"}, 90'000);
    const std::string& out = run.Output;
    ASSERT_TRUE(run.Ended) << out;
    EXPECT_EQ(run.ExitCode, 0) << out;
    EXPECT_NE(out.find("name: ОДКС-5"), std::string::npos) << out;
    // The script reports the value 3 with result 0. The QID and element count it prints are taken
    // as they stand.
    EXPECT_NE(out.find("register 26: 3 (result 0, QID 2, 6 elements)"), std::string::npos) << out;
    // The state list must start with an opening straight to 1 and end with the disconnect (2, 0,
    // -1).
    EXPECT_NE(out.find("states: [(3, 1, "), std::string::npos) << out;
    EXPECT_NE(out.find("(2, 0, -1)]"), std::string::npos) << out;
}

}  // namespace
}  // namespace trelon::test

#include "generic_bus_test.moc"
