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
    for (const auto& task : fs::directory_iterator(dir / "task", ec)) {
        uint64_t n = uint64_t(StatusValue(task.path() / "status", "voluntary_ctxt_switches")) +
                     uint64_t(StatusValue(task.path() / "status", "nonvoluntary_ctxt_switches"));
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        s.PerThread[std::stoi(task.path().filename().string())] = {name, n};
        s.Switches += n;
        ++s.Threads;
    }
    s.RssKiB = StatusValue(dir / "status", "VmRSS");
    // Fields 14 and 15 of stat, counted after the command name, which may hold blanks.
    std::ifstream stat(dir / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    s.CpuSeconds = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    return s;
}

std::string BusiestThreads(const TProcSample& before, const TProcSample& after, double seconds) {
    std::vector<std::pair<double, std::string>> rates;
    for (const auto& [tid, thread] : after.PerThread) {
        auto old = before.PerThread.find(tid);
        uint64_t start = old == before.PerThread.end() ? 0 : old->second.second;
        if (thread.second > start)
            rates.push_back({double(thread.second - start) / seconds,
                             thread.first + " " + std::to_string(tid)});
    }
    std::sort(rates.begin(), rates.end(), std::greater<>());
    std::string text;
    for (const auto& [rate, name] : rates) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.1f/s", rate);
        text += (text.empty() ? "" : ", ") + name + ": " + figure;
    }
    return text.empty() ? "no thread woke" : text;
}

}  // namespace trelon::bench
