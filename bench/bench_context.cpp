/*
 * Implements the shared benchmark context and its helpers: uniquely named bus connections, the
 * test host's path, the server's settings text, a virtual line with a slave on its far end, and
 * waits driven by the event loop. The two context-switch costs are measured on the first call of
 * each. Each result is cached in an optional member, and its table row is added only on that first
 * call.
 */
#include "bench_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFileInfo>
#include <stdexcept>

namespace trelon::bench {

namespace {

// Names the two ends after the line; e.g. "load3" gives "load3-master" for the end the server
// opens and "load3-device" for the slave's end.
TLineOptions LineOptions(const std::filesystem::path& dir, const std::string& name, bool paced) {
    TLineOptions options;
    options.Directory = dir;
    options.NameA = name + "-master";
    options.NameB = name + "-device";
    options.Paced = paced;
    return options;
}

}  // namespace

QDBusConnection TBenchContext::Connect() {
    // Pre-increment makes the first name bench-1, so every connection of this context gets a
    // distinct name.
    return Bus.Connect(QStringLiteral("bench-%1").arg(++connections_));
}

double TBenchContext::SwitchCpuUs(TResultTable& table) {
    // Later calls return the cached cost and add no second row.
    if (switchCost_) return switchCost_->CpuUs;
    const int trips = Samples(200000, 50000);
    // The one-CPU figure only goes into the row's note; the cost returned and cached is the
    // two-CPU one.
    TSwitchCost oneCpu = MeasureSwitchCost(trips, TPlacement::OneCpu);
    switchCost_ = MeasureSwitchCost(trips, TPlacement::TwoCpus);
    table.Add({"Context switch: two threads waking each other through eventfds (" +
                   std::to_string(trips) + " round trips)",
               Fixed(switchCost_->CpuUs, 1) + " us CPU per switch, threads on two CPUs",
               "each hand-over wakes the other CPU (" + Fixed(switchCost_->HandOverUs, 1) +
                   " us); both threads on one CPU: " + Fixed(oneCpu.CpuUs, 1) +
                   " us per switch; CPU time of both threads over the switches counted for "
                   "them, as in the CPU rows",
               "", std::nullopt});
    return switchCost_->CpuUs;
}

double TBenchContext::IdleSwitchCpuUs(TResultTable& table) {
    if (idleSwitchCost_) return idleSwitchCost_->CpuUs;
    const int trips = Samples(3000, 1000);
    const auto idle = std::chrono::milliseconds(1);  // about a character's time at 9600 baud
    idleSwitchCost_ = MeasureSwitchCost(trips, TPlacement::TwoCpus, idle);
    table.Add(
        {"Context switch from idle: the same, the caller sleeping 1 ms before each round "
         "trip (" +
             std::to_string(trips) + " round trips)",
         Fixed(idleSwitchCost_->CpuUs, 1) + " us CPU per switch, threads on two CPUs",
         "both CPUs go idle between hand-overs, as between the bytes of a 9600 baud "
         "answer; hand-over " +
             Fixed(idleSwitchCost_->HandOverUs, 1) + " us; the sleep's switch counted too",
         "", std::nullopt});
    return idleSwitchCost_->CpuUs;
}

QString TBenchContext::TestHostBinary() const {
    return QFileInfo(ServerBinary).absolutePath() + QStringLiteral("/trelon_test_host");
}

std::string ServerIni(std::optional<int> multiplier) {
    std::string ini = "[LogKeeper]\nKeepLog=0\n";
    // A multiplier of 0 still writes a [Com] section with ByteTimeoutMultiplier=0; only an empty
    // optional leaves the section out.
    if (multiplier) ini += "[Com]\nByteTimeoutMultiplier=" + std::to_string(*multiplier) + "\n";
    return ini;
}

TDeviceLine::TDeviceLine(const std::filesystem::path& dir, const std::string& name, int baud,
                         bool paced)
    : line_(LineOptions(dir, name, paced)), slave_(line_.Path(TEnd::B).string(), 1, baud) {
    if (!slave_.Connected()) throw std::runtime_error("the slave cannot open " + name);
}

void RunFor(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    // The timeout runs one second past the wanted time, so the deadline condition ends the wait
    // rather than WaitUntil's own limit.
    test::WaitUntil([&] { return std::chrono::steady_clock::now() >= end; },
                    int(time.count()) + 1000);
}

bool WaitPortFree(const std::string& path, int timeoutMs) {
    return test::WaitUntil(
        [&] {
            // Opening fails while the port's node is absent, which counts as not free. An
            // exclusive non-blocking flock then shows whether another process holds the lock.
            // Closing the descriptor at once releases any lock taken here.
            int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return false;
            bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            return free;
        },
        timeoutMs);
}

}  // namespace trelon::bench
