// The cost of a context switch on this machine: two threads wake each other through
// eventfds, each blocking until the other has answered, many round trips. The figure is
// counted as the server's rows count theirs: CPU time of the threads (their own clocks) over
// the context switches the kernel counted for them, so "switches x cost" compares with a
// server's CPU time per exchange.
#pragma once

#include <chrono>

namespace trelon::bench {

struct TSwitchCost {
    double CpuUs = 0;       // CPU time per counted switch (voluntary + nonvoluntary)
    double HandOverUs = 0;  // wall time from one thread's wake-up call to the other running
};

enum class TPlacement {
    OneCpu,   // both threads on the caller's CPU: each hand-over is a switch between them
    TwoCpus,  // one thread on each of two CPUs: each hand-over wakes a CPU that went idle
};

// roundTrips hand-overs each way, with the threads placed as asked (a refused placement
// leaves them where the scheduler puts them). With idleBetween the caller sleeps that long
// before each round trip, so both CPUs go idle between hand-overs as they do between the
// bytes of a slow line; the sleep's own switch is counted with the others.
TSwitchCost MeasureSwitchCost(int roundTrips, TPlacement placement,
                              std::chrono::microseconds idleBetween = {});

}  // namespace trelon::bench
