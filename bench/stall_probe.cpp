// How long this machine may hold up a thread: a SCHED_FIFO thread (as the virtual line's
// pacing thread runs) sleeps 1 ms in a loop and counts how late it wakes.
// Usage: trelon_stall_probe [seconds]   (default 150)
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 150;
    sched_param param{};
    param.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
    if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) != 0)
        std::puts("SCHED_FIFO refused: measuring at normal priority");
    using TClock = std::chrono::steady_clock;
    const auto end = TClock::now() + std::chrono::seconds(seconds);
    long sleeps = 0, over1 = 0, over5 = 0;
    double worst = 0;
    while (TClock::now() < end) {
        const auto before = TClock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double late =
            std::chrono::duration<double, std::milli>(TClock::now() - before).count() - 1.0;
        ++sleeps;
        over1 += late > 1.0;
        over5 += late > 5.0;
        if (late > worst) worst = late;
    }
    std::printf(
        "%ld sleeps of 1 ms in %d s: woke more than 1 ms late %ld times, more than 5 ms "
        "late %ld times, %.2f ms late at worst\n",
        sleeps, seconds, over1, over5, worst);
    return 0;
}
