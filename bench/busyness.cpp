/*
 * Samples three processes at Start: the server, the bus daemon (found as the owner of
 * org.freedesktop.DBus) and this process. Text samples them again. Each process's CPU-time delta
 * becomes a percent of one core over the wall time since Start.
 */
#include "busyness.h"

#include <unistd.h>

#include "report.h"

namespace trelon::bench {

TBusyness::TBusyness(pid_t server, test::TPrivateBus& bus)
    : pids_{server, pid_t(bus.OwnerPid(QStringLiteral("org.freedesktop.DBus"))), ::getpid()} {}

void TBusyness::Start() {
    for (size_t k = 0; k < pids_.size(); ++k) before_[k] = SampleProcess(pids_[k]);
    start_ = std::chrono::steady_clock::now();
}

std::string TBusyness::Text() const {
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
    const char* names[] = {"server", "bus daemon", "clients"};
    std::string text = "CPU:";
    uint64_t serverWait = 0;
    for (size_t k = 0; k < pids_.size(); ++k) {
        TProcSample now = SampleProcess(pids_[k]);
        // Only the server's run-queue wait is reported; e.g. 300 ms of waiting over a 3 s window
        // shows as 10 %.
        if (k == 0) serverWait = now.RunWaitNs - before_[k].RunWaitNs;
        text += std::string(k ? "," : "") + " " + names[k] + " " +
                Fixed(100.0 * double(now.CpuNs - before_[k].CpuNs) / ns, 0) + " %";
    }
    // Threads of the server that were ready but found no free CPU (other load, and the
    // main thread's nice +10).
    return text + "; server threads waited for a CPU " + Fixed(100.0 * double(serverWait) / ns, 0) +
           " % of the time";
}

}  // namespace trelon::bench
