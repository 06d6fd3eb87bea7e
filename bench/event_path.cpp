/*
 * Runs the test host as a server process and gives each client a test object whose Tick signal
 * feeds a counter. It then times how fast all clients receive the events they asked for, each with
 * one unanswered Fire call. A warm-up round of 200 events per client is received and the counters
 * reset before the timed round. The busyness window covers only the timed round.
 */
#include "event_path.h"

#include <QDBusMessage>
#include <QObject>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bus/server_proxy.h"
#include "busyness.h"
#include "server_process.h"

namespace trelon::bench {

namespace {

const QString kTestIface = QStringLiteral("TrelonSrv.ITestObject");
const QString kTestEvents = QStringLiteral("TrelonSrv.ITestObjectEvents");

// Counts one object's Tick events; each must carry the number after the one before.
class TTickCounter : public QObject {
    Q_OBJECT
  public:
    long Count = 0;
    long OutOfOrder = 0;
    // last_ returns to -1, so the first number accepted in order after a reset is 0.
    void Reset() { Count = 0, OutOfOrder = 0, last_ = -1; }

  public slots:
    void Tick(int n) {
        // Any gap or repeat counts once. last_ takes every received value, so after 4 a 6 counts
        // as out of order and a following 7 counts as in order.
        if (n != last_ + 1) ++OutOfOrder;
        last_ = n;
        ++Count;
    }

  private:
    int last_ = -1;
};

struct TTickClient {
    explicit TTickClient(QDBusConnection bus) : Object(bus) {
        Object.Create(QStringLiteral("TrelonSrv.TestObject"));
        if (!Object.ConnectEvent(kTestEvents, QStringLiteral("Tick"), &Counter, SLOT(Tick(int))))
            throw std::runtime_error("cannot subscribe to Tick");
    }
    // Asks for count events without waiting for the call's reply.
    void Fire(int count) {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kServerName), Object.Path(),
                                                        kTestIface, QStringLiteral("Fire"));
        m << count;
        Object.Bus().send(m);
    }
    TServerObject Object;
    TTickCounter Counter;
};

bool AllHave(const std::vector<std::unique_ptr<TTickClient>>& clients, long count) {
    for (const auto& c : clients)
        if (c->Counter.Count < count) return false;
    return true;
}

}  // namespace

TEventPathRun MeasureEventPath(TBenchContext& context, int clientCount) {
    TServerProcess host(context.Bus, context.Dir / "events", ServerIni(std::nullopt),
                        context.TestHostBinary());
    std::vector<std::unique_ptr<TTickClient>> clients;
    for (int k = 0; k < clientCount; ++k)
        clients.push_back(std::make_unique<TTickClient>(context.Connect()));
    const int warmUp = 200;
    // All fires are sent before any waiting, so the clients' events flow at the same time.
    for (auto& c : clients) c->Fire(warmUp);
    // Gives the warm-up 60 s; a client still short of 200 events aborts the measurement.
    if (!test::WaitUntil([&] { return AllHave(clients, warmUp); }, 60000))
        throw std::runtime_error("the test host's events did not arrive");
    for (auto& c : clients) c->Counter.Reset();

    TEventPathRun run;
    run.EventsPerClient = context.Samples(50000, 10000);
    TBusyness busy(host.Pid(), context.Bus);
    busy.Start();
    auto start = std::chrono::steady_clock::now();
    for (auto& c : clients) c->Fire(run.EventsPerClient);
    if (!test::WaitUntil([&] { return AllHave(clients, run.EventsPerClient); }, 600000))
        throw std::runtime_error("the test host's events did not all arrive");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Busy = busy.Text();
    // E.g. 8 clients × 50000 events received in 20 s give 20000 events/s.
    run.PerSecond = double(clientCount) * run.EventsPerClient / seconds;
    for (auto& c : clients) run.OutOfOrder += c->Counter.OutOfOrder;
    return run;
}

}  // namespace trelon::bench

#include "event_path.moc"
