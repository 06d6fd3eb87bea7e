// Idle cost: a server with four open ports (four connected objects on four paced lines)
// and no requests; its threads' context switches and its CPU time over the window.
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_client.h"
#include "measurements.h"
#include "proc_stats.h"
#include "server_process.h"

namespace trelon::bench {

void MeasureIdleCost(TBenchContext& context, TResultTable& table) {
    constexpr int kPorts = 4, kBaud = 19200;
    TServerProcess server(context.Bus, context.Dir / "idle", ServerIni(std::nullopt),
                          context.ServerBinary);
    std::vector<std::unique_ptr<TDeviceLine>> devices;
    std::vector<std::unique_ptr<TBenchClient>> clients;
    for (int k = 0; k < kPorts; ++k) {
        devices.push_back(
            std::make_unique<TDeviceLine>(context.Dir, "idle" + std::to_string(k), kBaud, true));
        clients.push_back(std::make_unique<TBenchClient>(context.Connect()));
        if (!clients[k]->Open(devices[k]->MasterEnd(), kBaud)) throw std::runtime_error("no port");
    }
    RunFor(std::chrono::seconds(1));  // whatever the connecting started settles
    const auto window = context.Window(10, 3);
    const double seconds = double(window.count());
    TProcSample before = SampleProcess(server.Pid());
    RunFor(window);
    TProcSample after = SampleProcess(server.Pid());
    double wakeups = double(after.Switches - before.Switches) / seconds;
    double cpuMs = 1000 * (after.CpuSeconds - before.CpuSeconds);
    table.Add({"Idle wake-ups, 4 open ports, " + std::to_string(window.count()) + " s",
               Fixed(wakeups, 2) + " /s (" + std::to_string(after.Threads) + " threads)",
               ThreadBreakdown(before, after, false, seconds, "/s"), "<= 1 /s", wakeups <= 1});
    table.Add({"Idle CPU time, 4 open ports",
               Fixed(cpuMs, 0) + " ms in " + std::to_string(window.count()) + " s",
               "utime + stime, 10 ms ticks", "", std::nullopt});
}

}  // namespace trelon::bench
