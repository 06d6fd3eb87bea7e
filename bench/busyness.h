// How busy the server, the bus daemon and this benchmark's own process were over a window:
// the share of a core each took, and how long the server's threads waited for a CPU.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>

#include "private_bus.h"
#include "proc_stats.h"

namespace trelon::bench {

class TBusyness {
  public:
    TBusyness(pid_t server, test::TPrivateBus& bus);
    void Start();
    // "CPU: server X %, bus daemon Y %, clients Z %; server threads waited for a CPU W % of
    // the time", from Start() to now.
    std::string Text() const;

  private:
    std::array<pid_t, 3> pids_;
    std::array<TProcSample, 3> before_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace trelon::bench
