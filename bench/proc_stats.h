// What the kernel counts for a process: context switches of all its threads, CPU time and
// resident memory, read from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace trelon::bench {

struct TProcSample {
    uint64_t Switches = 0;  // voluntary + nonvoluntary, summed over the live threads
    double CpuSeconds = 0;  // utime + stime of the process (ended threads included)
    long RssKiB = 0;
    int Threads = 0;
    std::map<int, std::pair<std::string, uint64_t>> PerThread;  // tid: name, switches
};

// Switches per second of each thread between two samples, busiest first, as
// "name tid: N/s, ..." (threads that did not switch are left out).
std::string BusiestThreads(const TProcSample& before, const TProcSample& after, double seconds);

// Zeros when the process is gone.
TProcSample SampleProcess(pid_t pid);

}  // namespace trelon::bench
