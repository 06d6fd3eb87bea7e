// Bus overhead: the Echo round trip of the factory; request to OnExchange with an instant
// device (unpaced line, multiplier 0); events per second of eight clients, once through
// eight instant devices and once on the bus alone (objects not connected, whose requests
// the server answers at once with result 18).
#include <QDBusMessage>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_client.h"
#include "busyness.h"
#include "event_path.h"
#include "feeder.h"
#include "measurements.h"
#include "percentiles.h"
#include "proc_stats.h"
#include "server_process.h"
#include "transports/com_transport.h"

namespace trelon::bench {

namespace {

using TClock = std::chrono::steady_clock;

// Every load run uses this many clients, each on its own connection and, with devices, its own
// line.
constexpr int kClients = 8;
constexpr int kDeviceBaud = 115200;

double MicrosSince(TClock::time_point t) {
    return std::chrono::duration<double, std::micro>(TClock::now() - t).count();
}

// Formats three percentiles without decimals, e.g. "p50 120 / p99 480 / p99.9 900 us".
std::string Spread(const TPercentiles& p) {
    return "p50 " + Fixed(p.P50, 0) + " / p99 " + Fixed(p.P99, 0) + " / p99.9 " + Fixed(p.P999, 0) +
           " us";
}

// Makes blocking Echo calls one after another on a connection of its own. Each call is timed from
// just before the call to its return. Any reply that is not a normal reply aborts the whole
// measurement with the error text.
TPercentiles EchoRoundTrip(TBenchContext& context, int samples) {
    QDBusConnection bus = context.Connect();
    QDBusMessage echo =
        QDBusMessage::createMethodCall(QLatin1String(kServerName), QStringLiteral("/TrelonSrv"),
                                       QStringLiteral("TrelonSrv.Factory"), QStringLiteral("Echo"));
    echo << ToArg(TVariant(int32_t(12345)));
    std::vector<double> times;
    // With samples 1000, k runs from -100 to 999: 100 untimed warm-up calls, then 1000 kept.
    for (int k = -samples / 10; k < samples; ++k) {  // the first tenth warms up
        auto start = TClock::now();
        QDBusMessage reply = bus.call(echo, QDBus::Block);
        double us = MicrosSince(start);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error("Echo failed: " + reply.errorMessage().toStdString());
        if (k >= 0) times.push_back(us);
    }
    return PercentilesOf(std::move(times));
}

// One request at a time; each is posted again from the event of the one before.
TPercentiles RequestToEvent(TBenchContext& context, int samples, long* failures) {
    // An unpaced line at 115200 baud, so the device answers without byte-by-byte delays.
    TDeviceLine device(context.Dir, "instant", kDeviceBaud, false);
    TBenchClient client(context.Connect());
    if (!client.Open(device.MasterEnd(), kDeviceBaud)) throw std::runtime_error("no port");
    std::vector<double> times;
    int warmUp = samples / 10;
    TClock::time_point sent;
    *failures = 0;
    // Each event records the time since the post it answers and posts the next request. This keeps
    // exactly one request in flight and makes sent always belong to the pending request.
    client.OnEvent([&](const test::TExchange& e) {
        double us = MicrosSince(sent);
        if (warmUp > 0) {
            --warmUp;
        } else {
            times.push_back(us);
            if (e.Result != 0) ++*failures;
        }
        // Once samples times are kept, no further request is posted, so the chain stops and the
        // wait below ends.
        if (int(times.size()) == samples) return;
        sent = TClock::now();
        client.Post(1, {});
    });
    sent = TClock::now();
    client.Post(1, {});
    test::WaitUntil([&] { return int(times.size()) == samples; }, 600000);
    return PercentilesOf(std::move(times));
}

// Results of one load window: rate, non-zero results, server CPU per event and the busyness text.
struct TLoad {
    double PerSecond = 0;
    long Failures = 0;
    TCpuShare Cpu;
    std::string Busy;  // the share of a core each process took
};

// kClients clients, each with inFlight requests kept in flight.
TLoad ManyClients(TBenchContext& context, const TServerProcess& server, bool withDevices,
                  int inFlight, std::chrono::seconds window) {
    // Declared devices first, so on any exit feeders and then clients are destroyed before the
    // lines they use.
    std::vector<std::unique_ptr<TDeviceLine>> devices;
    std::vector<std::unique_ptr<TBenchClient>> clients;
    std::vector<std::unique_ptr<TFeeder>> feeders;
    for (int k = 0; k < kClients; ++k) {
        clients.push_back(std::make_unique<TBenchClient>(context.Connect()));
        // Without devices the client's object never opens a port, so the server answers its
        // requests at once without a line.
        if (withDevices) {
            devices.push_back(std::make_unique<TDeviceLine>(context.Dir, "load" + std::to_string(k),
                                                            kDeviceBaud, false));
            if (!clients[k]->Open(devices[k]->MasterEnd(), kDeviceBaud))
                throw std::runtime_error("no port");
        }
        feeders.push_back(std::make_unique<TFeeder>(*clients[k], inFlight));
    }
    for (auto& f : feeders) f->Start();
    // Warm-up: every feeder must see two rounds of its in-flight requests (32 events with 16 in
    // flight) before counting starts.
    test::WaitUntil([&] {
        for (auto& f : feeders)
            if (f->Events() < 2 * inFlight) return false;
        return true;
    });
    // Counting restarts with the next event; requests already in flight when this runs count in
    // the window.
    for (auto& f : feeders) f->BeginWindow();
    TLoad load;
    TBusyness busy(server.Pid(), context.Bus);
    busy.Start();
    // Server CPU is sampled only around the window, so set-up and warm-up are left out of the
    // per-event cost.
    TProcSample before = SampleProcess(server.Pid());
    auto start = TClock::now();
    RunFor(window);
    TProcSample after = SampleProcess(server.Pid());
    load.Busy = busy.Text();
    double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    long events = 0;
    for (auto& f : feeders) {
        // Counts are read right after Stop without running the event loop, so replies still in
        // flight are not added.
        f->Stop();
        events += f->Counted();
        load.Failures += f->Failures();
    }
    // E.g. 60000 events in a 6.0 s window give 10000 events/s.
    load.PerSecond = double(events) / seconds;
    load.Cpu = CpuPer(before, after, events);
    feeders.clear();
    clients.clear();  // objects released before their lines go
    return load;
}

}  // namespace

void MeasureBusOverhead(TBenchContext& context, TResultTable& table) {
    // Before the server starts: the test host takes the same bus name.
    TEventPathRun events = MeasureEventPath(context, kClients);

    // ServerIni(0) writes a byte timeout multiplier of 0 to match the instant devices. This one
    // server serves every row that follows, until the function returns.
    TServerProcess server(context.Bus, context.Dir / "bus", ServerIni(0), context.ServerBinary);

    // 5000 Echo calls in a full run, 1000 in a quick one; warm-up calls come on top of these.
    TPercentiles echo = EchoRoundTrip(context, context.Samples(5000, 1000));
    table.Add({"Echo round trip (" + std::to_string(echo.Count) + " calls)", Spread(echo), "",
               "p99 < 1000 us", echo.P99 < 1000});

    long failures = 0;
    TPercentiles request = RequestToEvent(context, context.Samples(3000, 300), &failures);
    table.Add(
        {"Request to OnExchange, instant device (" + std::to_string(request.Count) + ")",
         Spread(request) + (failures ? ", results not 0: " + std::to_string(failures) : ""),
         "includes the " + std::to_string(kPauseBeforeRequest) + " ms pause before each request",
         "", std::nullopt});

    const auto window = context.Window(6, 2);
    // Bus-only load: 16 requests in flight per client on objects that never opened a port.
    TLoad bus = ManyClients(context, server, false, 16, window);
    table.Add({"Events/s, 8 clients, bus path (objects not connected)",
               Fixed(bus.PerSecond, 0) + " events/s",
               "each event answers a call; 16 calls in flight per client; " + bus.Busy,
               ">= 10000 events/s", bus.PerSecond >= 10000});
    table.Add(
        {"Events/s, 8 clients, event path alone (test host)",
         Fixed(events.PerSecond, 0) + " events/s" +
             (events.OutOfOrder ? ", out of order: " + std::to_string(events.OutOfOrder) : ""),
         "each client's object fires " + std::to_string(events.EventsPerClient) +
             " events from two worker threads of the server, no call per event; the test "
             "host is trelonsrv's start-up and bus server library with a test class; " +
             events.Busy,
         ">= 10000 events/s", events.PerSecond >= 10000 && events.OutOfOrder == 0});

    TLoad devices = ManyClients(context, server, true, 8, window);
    // One exchange per pause per port: with a pause of p ms the ceiling is 8 × 1000 / p per
    // second, e.g. 800/s for p = 10.
    const double cap = kClients * 1000.0 / double(kPauseBeforeRequest);
    table.Add({"Events/s, 8 clients, 8 instant devices",
               Fixed(devices.PerSecond, 0) + " events/s" +
                   (devices.Failures ? ", results not 0: " + std::to_string(devices.Failures) : ""),
               "at most " + Fixed(cap, 0) + "/s: the " + std::to_string(kPauseBeforeRequest) +
                   " ms pause per exchange and port; " + devices.Busy,
               "", std::nullopt});
    // On the first call this measures the switch cost and adds its row here, just before the CPU
    // row that uses it.
    const double switchUs = context.SwitchCpuUs(table);
    table.Add({"Server CPU per exchange, 8 instant devices", Fixed(devices.Cpu.MsPer, 3) + " ms",
               devices.Cpu.Text(switchUs), "<= 0.3 ms", devices.Cpu.MsPer <= 0.3});
}

}  // namespace trelon::bench
