#include "proc_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trelon::bench {

namespace {

namespace fs = std::filesystem;

// The number after "key:" in a status file; 0 when the key is missing.
long StatusValue(const fs::path& status, const std::string& key) {
    // A file that cannot be opened yields no lines, so the result is 0. stol skips the blanks
    // after the colon and stops at a trailing unit such as " kB".
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

}  // namespace

TProcSample SampleProcess(pid_t pid) {
    TProcSample s;
    fs::path dir = fs::path("/proc") / std::to_string(pid);
    std::error_code ec;
    // The error code makes a missing task directory, for a process that is gone, yield no entries
    // instead of throwing. The counts then stay zero.
    for (const auto& task : fs::directory_iterator(dir / "task", ec)) {
        uint64_t n = uint64_t(StatusValue(task.path() / "status", "voluntary_ctxt_switches")) +
                     uint64_t(StatusValue(task.path() / "status", "nonvoluntary_ctxt_switches"));
        // Each task directory's name is its thread id, and operator[] creates the entry.
        TProcSample::TThread& thread = s.PerThread[std::stoi(task.path().filename().string())];
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, thread.Name);
        uint64_t runWait = 0;
        // The first two numbers of schedstat are the time on a CPU and the time waiting to run,
        // both in nanoseconds.
        std::ifstream(task.path() / "schedstat") >> thread.CpuNs >> runWait;
        s.RunWaitNs += runWait;
        thread.Switches = n;
        s.CpuNs += thread.CpuNs;
        s.Switches += n;
        ++s.Threads;
    }
    s.RssKiB = StatusValue(dir / "status", "VmRSS");
    // Fields 14 and 15 of stat, counted after the command name, which may hold blanks.
    std::ifstream stat(dir / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' is searched for because the command name itself may contain ')'. Skipping ") "
    // makes the first word read field 3.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Reading stops after field 15 or at the end of the text.
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    // utime and stime are in clock ticks, so dividing by ticks per second gives seconds.
    s.CpuSeconds = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    return s;
}

std::string ThreadBreakdown(const TProcSample& before, const TProcSample& after, bool cpu,
                            double per, const char* unit) {
    std::vector<std::pair<double, std::string>> figures;
    for (const auto& [tid, thread] : after.PerThread) {
        auto old = before.PerThread.find(tid);
        // A thread absent from the earlier sample counts from zero.
        TProcSample::TThread start =
            old == before.PerThread.end() ? TProcSample::TThread{} : old->second;
        // CPU time is converted from nanoseconds to milliseconds.
        double delta = cpu ? double(thread.CpuNs - start.CpuNs) / 1e6
                           : double(thread.Switches - start.Switches);
        if (delta > 0) figures.push_back({delta / per, thread.Name + " " + std::to_string(tid)});
    }
    // std::greater on the pairs sorts by figure from largest down, and ties by name, also
    // descending.
    std::sort(figures.begin(), figures.end(), std::greater<>());
    std::string text;
    for (const auto& [figure, name] : figures) {
        char number[32];
        std::snprintf(number, sizeof number, cpu ? "%.3f" : "%.1f", figure);
        text += (text.empty() ? "" : ", ") + name + ": " + number + " " + unit;
    }
    return text.empty() ? "no thread ran" : text;
}

TCpuShare CpuPer(const TProcSample& before, const TProcSample& after, long units) {
    // A zero or negative unit count gives all zeros and an empty thread list.
    if (units <= 0) return {};
    double per = double(units);
    return {double(after.CpuNs - before.CpuNs) / 1e6 / per,
            double(after.Switches - before.Switches) / per,
            ThreadBreakdown(before, after, true, per, "ms")};
}

std::string TCpuShare::Text(double switchCpuUs) const {
    char figure[96];
    // For example, 4 switches at 2.5 us each come to 4 x 2.5 / 1000 = 0.010 ms.
    if (switchCpuUs > 0)
        std::snprintf(figure, sizeof figure, "%.1f context switches each x %.1f us = %.3f ms; ",
                      SwitchesPer, switchCpuUs, SwitchesPer * switchCpuUs / 1000.0);
    else
        std::snprintf(figure, sizeof figure, "%.1f context switches each; ", SwitchesPer);
    return figure + Threads;
}

}  // namespace trelon::bench
