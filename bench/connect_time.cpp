// Connect time: on a fresh server, the write of Connected = true that opens its first
// port, until the call returns (the port is open then). Several fresh servers.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bench_client.h"
#include "measurements.h"
#include "percentiles.h"
#include "server_process.h"

namespace trelon::bench {

void MeasureConnectTime(TBenchContext& context, TResultTable& table) {
    constexpr int kBaud = 19200;
    TDeviceLine device(context.Dir, "connect", kBaud, true);
    std::vector<double> times;
    const int runs = context.Samples(7, 3);
    for (int k = 0; k < runs; ++k) {
        TServerProcess server(context.Bus, context.Dir / ("connect" + std::to_string(k)),
                              ServerIni(std::nullopt), context.ServerBinary);
        TBenchClient client(context.Connect());
        client.Set("ComPort", QString::fromStdString(device.MasterEnd()));
        client.Set("ComSpeed", kBaud);
        auto start = std::chrono::steady_clock::now();
        client.Set("Connected", true);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!client.Get("Connected").toBool()) throw std::runtime_error("the port did not open");
    }
    TPercentiles p = PercentilesOf(times);
    table.Add({"First port open, fresh server (" + std::to_string(runs) + " runs)",
               "median " + Fixed(p.P50, 1) + " ms, max " + Fixed(p.Max, 1) + " ms", "", "< 50 ms",
               p.Max < 50});
}

}  // namespace trelon::bench
