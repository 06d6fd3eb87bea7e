// Line efficiency: the server keeps the line busy with reads of two holding registers
// (four QIDs in flight, each posted again on its event), then a libmodbus master does the
// same reads on the same line end and slave. Both against the ceiling of the line.
#include <modbus/modbus.h>

#include <stdexcept>

#include "bench_client.h"
#include "feeder.h"
#include "line_ceiling.h"
#include "measurements.h"
#include "proc_stats.h"
#include "server_process.h"

namespace trelon::bench {

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kInFlight = 4;
constexpr double kTargetShare = 0.95;

struct TServerRun {
    double Rate = 0;
    long Failures = 0;
    double CpuMsPerExchange = 0;
};

TServerRun RunServer(TBenchContext& context, const TServerProcess& server, const std::string& port,
                     int baud, std::chrono::seconds window) {
    TBenchClient client(context.Connect());
    if (!client.Open(port, baud)) throw std::runtime_error("the server did not open " + port);
    TFeeder feeder(client, kInFlight);
    feeder.Start();
    test::WaitUntil([&] { return feeder.Events() >= 2 * kInFlight; });  // warmed up
    TProcSample before = SampleProcess(server.Pid());
    feeder.BeginWindow();
    RunFor(window);
    feeder.Stop();
    TProcSample after = SampleProcess(server.Pid());
    client.Set("Connected", false);
    TServerRun run{feeder.Rate(), feeder.Failures(), 0};
    if (feeder.Counted() > 0)
        run.CpuMsPerExchange = 1000 * (after.CpuSeconds - before.CpuSeconds) / feeder.Counted();
    return run;
}

// Reads per second of a libmodbus master on the port; its frames end by their length.
double RunLibmodbus(const std::string& port, int baud, std::chrono::seconds window) {
    modbus_t* ctx = modbus_new_rtu(port.c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        if (ctx) modbus_free(ctx);
        throw std::runtime_error("libmodbus cannot open " + port);
    }
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    uint16_t regs[2];
    for (int k = 0; k < 3; ++k) modbus_read_registers(ctx, 0, 2, regs);  // warm up
    long done = 0;
    auto start = TClock::now(), end = start + window, now = start;
    while (now < end) {
        if (modbus_read_registers(ctx, 0, 2, regs) == 2) ++done;
        now = TClock::now();
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return double(done) / std::chrono::duration<double>(now - start).count();
}

}  // namespace

void MeasureLineEfficiency(TBenchContext& context, TResultTable& table) {
    const auto window = context.Window(8, 2);
    double worstCpu = 0;
    for (int multiplier : {5, 1}) {
        TServerProcess server(context.Bus, context.Dir / ("line-x" + std::to_string(multiplier)),
                              ServerIni(multiplier), context.ServerBinary);
        for (int baud : {9600, 19200, 115200}) {
            const std::string name =
                "eff" + std::to_string(baud) + "x" + std::to_string(multiplier);
            TDeviceLine device(context.Dir, name, baud, true);
            TServerRun run = RunServer(context, server, device.MasterEnd(), baud, window);
            if (!WaitPortFree(device.MasterEnd()))
                throw std::runtime_error("the server did not release " + device.MasterEnd());
            double lib = RunLibmodbus(device.MasterEnd(), baud, window);
            TExchangeShape shape;
            shape.Baud = baud;
            shape.Multiplier = multiplier;
            double ceiling = CeilingPerSecond(shape);
            double share = run.Rate / ceiling;
            worstCpu = std::max(worstCpu, run.CpuMsPerExchange);
            std::string failures =
                run.Failures ? ", " + std::to_string(run.Failures) + " results not 0" : "";
            table.Add(
                {"Line " + std::to_string(baud) + " baud, multiplier " + std::to_string(multiplier),
                 Fixed(run.Rate, 1) + " tx/s = " + Fixed(100 * share, 1) + " % of ceiling" +
                     failures,
                 "ceiling " + Fixed(ceiling, 1) + " tx/s (" + Fixed(CeilingExchangeMs(shape), 2) +
                     " ms); libmodbus " + Fixed(lib, 1) + " tx/s, server/libmodbus " +
                     Fixed(run.Rate / lib, 2),
                 ">= 95 % of ceiling", share >= kTargetShare && run.Failures == 0});
        }
    }
    table.Add({"Server CPU per exchange, paced lines", Fixed(worstCpu, 3) + " ms (worst speed)", "",
               "<= 0.3 ms", worstCpu <= 0.3});
}

}  // namespace trelon::bench
