#include "fault_rig.h"

#include <algorithm>
#include <csignal>
#include <fstream>

#include "factory_proxy.h"
#include "log_text.h"
#include "modbus_codes.h"
#include "tolerant_settings.h"

namespace trelon::test {

namespace fs = std::filesystem;

namespace {

constexpr int kOneShots = 20;  // per client: 60 in all, reads and writes
constexpr int kPeriodMs = 40;
// The slave starts afresh after a pause this long, as a device framing by silence does: a
// request cut off by the line does not spoil the ones after it.
constexpr auto kByteTimeout = std::chrono::milliseconds(200);
constexpr int kFirstFence = 9001, kSecondFence = 9002;

TLineOptions LineOptions(const fs::path& dir, const std::string& name) {
    TLineOptions options;
    options.Directory = dir;
    options.NameA = name + "-server";
    options.NameB = name + "-device";
    return options;
}

const TExchange* Find(const std::deque<TExchange>& events, int qid) {
    for (const TExchange& e : events)
        if (e.QID == qid) return &e;
    return nullptr;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

}  // namespace

TPort::TPort(const fs::path& dir, const std::string& name)
    : Line(LineOptions(dir, name)),
      Slave(Line.Path(TEnd::B).string(), kDeviceAddress, kSpeed, 'N', kByteTimeout) {
    if (!Slave.Connected()) throw std::runtime_error("the slave cannot open " + name);
    std::lock_guard lock(Slave.Lock());
    for (int reg = 0; reg < kWriteBase; ++reg) Slave.Map()->tab_registers[reg] = ReadValue(reg);
}

TRigClient::TRigClient(QDBusConnection bus, TPort& port, int retries)
    : Client(std::move(bus)), Port(port) {
    Client.Set("ComPort", QString::fromStdString(port.Path()));
    Client.Set("ComSpeed", kSpeed);
    Client.Set("DeviceAddres", kDeviceAddress);
    Client.Set("Retries", retries);
    Client.Set("AnswerDelay", kAnswerDelayMs);
    Client.Set("Connected", true);
    if (!Client.Get("Connected").toBool())
        throw std::runtime_error("the client did not connect to " + port.Path());
    // Once connected, so that it also holds for a transport another client opened.
    Client.Set("InterByte", kTolerantInterByteMs);
}

void TRigClient::Queue(const TPlanned& p) {
    if (p.Write)
        Client.Call("WriteHoldRegs",
                    {p.QID, 0, p.Register, ToArg(TVariant::OfInt(vtWord, p.Value))});
    else
        Client.Call("ReadHoldRegs", {p.QID, p.Period, p.Register,
                                     ToArg(TVariant::OfInt(vtByte, dtUnsignedWord)), 1});
}

std::optional<TExchange> TRigClient::Fresh(int qid) {
    FreshQids.insert(qid);
    TPlanned read;
    read.QID = qid;
    read.Register = kFreshRegister;
    Queue(read);
    const TExchange* found = nullptr;
    WaitUntil([&] { return (found = Find(Client.Exchanges, qid)) != nullptr; });
    if (!found) return std::nullopt;
    return *found;
}

TVerdict TRigClient::Check(bool upToOnce) const {
    return CheckResults(Plan, Client.Exchanges, FreshQids, upToOnce);
}

bool TRigClient::AllHaveResults(bool periodic) const {
    for (const TPlanned& p : Plan)
        if ((p.Period != 0) == periodic && !Find(Client.Exchanges, p.QID)) return false;
    return true;
}

void TFaultRig::SetUp() {
    RegisterWireTypes();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() / ("faults_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(dir_ / "config" / "TrelonSrv");
    // The server started by the bus reads its settings and writes its log in here. With the
    // clients' gap unit a frame ends after 60 ms of silence: a machine that stalls a thread
    // for some tens of milliseconds does not cut answers in two.
    std::ofstream(dir_ / "config" / "TrelonSrv" / "TrelonSrv.ini")
        << kWideGapSettings << "[LogKeeper]\nKeepLog=1\nLogDir=" << (dir_ / "Logs").string()
        << "\n";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / "config").string()));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir_ / "state").string()));
    bus_ = std::make_unique<TPrivateBus>(ServerServiceDir());
    port1_ = std::make_unique<TPort>(dir_, "port1");
    port2_ = std::make_unique<TPort>(dir_, "port2");
}

void TFaultRig::TearDown() {
    clients_.clear();
    // The server ends in order on SIGTERM; a test that fails may have left it busy.
    if (uint pid = ServerPid()) {
        ::kill(pid_t(pid), SIGTERM);
        if (!WaitUntil([&] { return ServerPid() == 0; }, 10000)) ::kill(pid_t(pid), SIGKILL);
    }
    PrintLogOnFailure(dir_ / "Logs");
    port1_.reset();
    port2_.reset();
    bus_.reset();
    fs::remove_all(dir_);
}

std::unique_ptr<TRigClient> TFaultRig::NewClient(TPort& port, int retries, const QString& name) {
    return std::make_unique<TRigClient>(bus_->Connect(name), port, retries);
}

void TFaultRig::StartClients(int retries) {
    clients_.push_back(NewClient(*port1_, retries, "client0"));
    clients_.push_back(NewClient(*port1_, retries, "client1"));
    clients_.push_back(NewClient(*port2_, retries, "client2"));
    for (int c = 0; c < int(clients_.size()); ++c)
        clients_[c]->Plan = PlanRequests(c, kOneShots, c == 0 ? 2 : 1, kPeriodMs);
    // In turns, so the requests of both clients of port 1 wait in its queue together.
    for (size_t k = 0; k < clients_[0]->Plan.size(); ++k)
        for (auto& c : clients_)
            if (k < c->Plan.size()) c->Queue(c->Plan[k]);
}

int TFaultRig::Results(int client) const {
    return int(clients_[client]->Client.Exchanges.size());
}

int TFaultRig::CodesOnPort1(int code) const {
    int n = 0;
    for (int c : {0, 1})
        for (const TExchange& e : clients_[c]->Client.Exchanges) n += e.Result == code;
    return n;
}

bool TFaultRig::WaitForResults(bool periodic, int timeoutMs) {
    return WaitUntil(
        [&] {
            for (auto& c : clients_)
                if (!c->AllHaveResults(periodic)) return false;
            return true;
        },
        timeoutMs);
}

void TFaultRig::StopPeriodicRequests() {
    // A periodic request that is due again, or retried after a fault, waits behind the
    // one-shot requests queued on its port: cancelled now, it might never have had a result.
    ASSERT_TRUE(WaitForResults(true)) << "a periodic request has had no result";
    for (const TPlanned& p : clients_[0]->Plan)
        if (p.Period != 0) clients_[0]->Client.Call("FreeTask", {p.QID});
    for (size_t c = 1; c < clients_.size(); ++c) clients_[c]->Client.Call("FreeAllTasks", {});
    std::vector<size_t> fenced;
    for (auto& c : clients_) {
        std::optional<TExchange> fence = c->Fresh(kFirstFence);
        ASSERT_TRUE(fence) << "no result for a fresh request";
        EXPECT_EQ(fence->Result, 0);
        EXPECT_EQ(fence->Value.ToInt(), ReadValue(kFreshRegister));
        fenced.push_back(c->Client.Exchanges.size());
    }
    for (size_t c = 0; c < clients_.size(); ++c) {
        ASSERT_TRUE(clients_[c]->Fresh(kSecondFence));
        const auto& events = clients_[c]->Client.Exchanges;
        for (size_t k = fenced[c]; k < events.size(); ++k)
            EXPECT_EQ(events[k].QID, kSecondFence) << "client " << c << ": a result after "
                                                   << "its requests were cancelled";
    }
}

void TFaultRig::ExpectFine(const TVerdict& v, int client) {
    EXPECT_TRUE(v.Fine()) << "client " << client << ":\n" << Join(v.Faults);
}

void TFaultRig::ExpectWritesKept() {
    for (auto& c : clients_)
        for (const TPlanned& p : c->Plan) {
            if (!p.Write) continue;
            const TExchange* e = Find(c->Client.Exchanges, p.QID);
            if (!e || e->Result != 0) continue;
            std::lock_guard lock(c->Port.Slave.Lock());
            EXPECT_EQ(c->Port.Slave.Map()->tab_registers[p.Register], p.Value) << "QID " << p.QID;
        }
}

void TFaultRig::KillServer() {
    ASSERT_NE(ServerPid(), 0u);
    bus_->KillOwnerOf(QString(kServerName));
    // Each client sees its server leave the bus; what it sent before that has arrived.
    ASSERT_TRUE(WaitUntil([&] {
        for (auto& c : clients_)
            if (c->Client.Object().IsCreated()) return false;
        return true;
    }));
}

int TFaultRig::ObjectCount() {
    TFactoryProxy factory(QString(kServerName), QStringLiteral("/TrelonSrv"),
                          bus_->Connect("count"));
    return factory.objectCount();
}

}  // namespace trelon::test
