/*
 * Measures what a context switch costs by bouncing a wake-up between the calling thread and an
 * echo thread through two eventfds. The caller signals ping and blocks on pong, and the echo
 * thread does the reverse. Each thread samples its own CPU clock and its switch counts around its
 * loop. The caller's figures leave out the warm-up, and the echo thread's are scaled to match.
 * Their sum gives CPU time per counted switch, and wall time divided by two hand-overs per trip
 * gives the hand-over time. The caller's CPU affinity is put back before returning.
 */
#include "switch_cost.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace trelon::bench {

namespace {

// An eventfd closed with its owner.
struct TEventFd {
    TEventFd() : Fd(::eventfd(0, EFD_CLOEXEC)) {
        if (Fd < 0) throw std::runtime_error("eventfd failed");
    }
    ~TEventFd() { ::close(Fd); }
    void Signal() const {
        uint64_t one = 1;
        if (::write(Fd, &one, sizeof one) != sizeof one) throw std::runtime_error("eventfd write");
    }
    // In the default counter mode a read returns the count and resets it to zero, so one Wait
    // absorbs every Signal made since the previous Wait.
    void Wait() const {
        uint64_t value = 0;
        if (::read(Fd, &value, sizeof value) != sizeof value)
            throw std::runtime_error("eventfd read");
    }
    const int Fd;
};

// What the calling thread has spent so far.
struct TThreadUse {
    uint64_t CpuNs = 0;
    uint64_t Switches = 0;
    // CPU time comes in nanoseconds from the thread's own clock; switches come from RUSAGE_THREAD,
    // voluntary plus involuntary, for this thread alone.
    static TThreadUse Now() {
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        return {uint64_t(cpu.tv_sec) * 1'000'000'000u + uint64_t(cpu.tv_nsec),
                uint64_t(usage.ru_nvcsw + usage.ru_nivcsw)};
    }
    TThreadUse operator-(const TThreadUse& o) const {
        return {CpuNs - o.CpuNs, Switches - o.Switches};
    }
};

void PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);  // best effort: a refusal leaves it free
}

}  // namespace

TSwitchCost MeasureSwitchCost(int roundTrips, TPlacement placement,
                              std::chrono::microseconds idleBetween) {
    cpu_set_t oldSet;
    ::sched_getaffinity(0, sizeof oldSet, &oldSet);
    const int cpu = ::sched_getcpu();
    // otherCpu stays equal to cpu for OneCpu, and also for TwoCpus when the old mask holds no
    // other CPU, so both threads then share one CPU.
    int otherCpu = cpu;
    if (placement == TPlacement::TwoCpus)
        for (int k = 0; k < CPU_SETSIZE; ++k)
            if (k != cpu && CPU_ISSET(k, &oldSet)) {
                otherCpu = k;
                break;
            }
    PinTo(cpu);
    TEventFd ping, pong;
    TThreadUse echoUse;
    // The echo loop runs exactly roundTrips times, matching warm-up plus measured trips, so join
    // returns after the last pong; echoUse is written before join and read only after it.
    std::thread echo([&] {
        PinTo(otherCpu);
        TThreadUse start = TThreadUse::Now();
        for (int k = 0; k < roundTrips; ++k) {
            ping.Wait();
            pong.Signal();
        }
        echoUse = TThreadUse::Now() - start;
    });
    // A few round trips first, so both threads are running and settled.
    const int warmUp = roundTrips / 10;
    // For example, roundTrips 1000 gives 100 warm-up trips and 900 measured ones.
    for (int k = 0; k < warmUp; ++k) {
        ping.Signal();
        pong.Wait();
    }
    TThreadUse start = TThreadUse::Now();
    auto wallStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration slept{};
    for (int k = warmUp; k < roundTrips; ++k) {
        if (idleBetween.count() > 0) {
            auto before = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(idleBetween);
            slept += std::chrono::steady_clock::now() - before;
        }
        ping.Signal();
        pong.Wait();
    }
    // The caller's sleeps are subtracted, so with idleBetween the wall time holds only the
    // hand-overs.
    auto wall = std::chrono::steady_clock::now() - wallStart - slept;
    TThreadUse mine = TThreadUse::Now() - start;
    echo.join();
    ::sched_setaffinity(0, sizeof oldSet, &oldSet);
    // The echo thread's figures include the warm-up: scale them to the measured trips.
    const int measured = roundTrips - warmUp;
    // With 1000 trips, share is 0.9, and the echo thread's CPU time and switches are scaled by it
    // on the assumption that they spread evenly over the trips.
    const double share = double(measured) / double(roundTrips);
    const double cpuNs = double(mine.CpuNs) + double(echoUse.CpuNs) * share;
    const double switches = double(mine.Switches) + double(echoUse.Switches) * share;
    TSwitchCost cost;
    // No counted switches yields 0 rather than a division by zero.
    cost.CpuUs = switches > 0 ? cpuNs / switches / 1000.0 : 0;
    // Each round trip is two hand-overs, ping then pong, hence the division by twice the measured
    // trips.
    cost.HandOverUs = std::chrono::duration<double, std::micro>(wall).count() / (2.0 * measured);
    return cost;
}

}  // namespace trelon::bench
