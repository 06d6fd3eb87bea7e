// What the kernel counts for a process: context switches of all its threads, CPU time and
// resident memory, read from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace trelon::bench {

struct TProcSample {
    uint64_t Switches = 0;   // voluntary + nonvoluntary, summed over the live threads
    double CpuSeconds = 0;   // utime + stime of the process (ended threads included)
    uint64_t CpuNs = 0;      // time on a CPU of the live threads, to the nanosecond
    uint64_t RunWaitNs = 0;  // time the live threads were ready to run but waited for a CPU
    long RssKiB = 0;
    int Threads = 0;
    struct TThread {
        std::string Name;
        uint64_t Switches = 0;
        uint64_t CpuNs = 0;  // time on a CPU, from schedstat
    };
    std::map<int, TThread> PerThread;  // by thread id
};

// What each thread did between two samples, the most first, as "name tid: X unit, ...":
// context switches (or, with cpu, CPU time in ms) divided by `per`. Threads that did
// nothing are left out.
// CPU time in ms between two samples per unit of work (exchanges, events), with the threads
// that spent it.
struct TCpuShare {
    double MsPer = 0;
    double SwitchesPer = 0;  // context switches of all threads
    std::string Threads;
    // "X context switches each; " and the threads. Given the CPU cost of one switch on this
    // machine, also what the switches alone come to: "X context switches each x C us =
    // Y ms; ".
    std::string Text(double switchCpuUs = 0) const;
};
TCpuShare CpuPer(const TProcSample& before, const TProcSample& after, long units);

std::string ThreadBreakdown(const TProcSample& before, const TProcSample& after, bool cpu,
                            double per, const char* unit);

// Zeros when the process is gone.
TProcSample SampleProcess(pid_t pid);

}  // namespace trelon::bench
