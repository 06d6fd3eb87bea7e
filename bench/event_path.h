// Events per second of the server's event path alone: eight clients at once, each owning an
// object of the test host whose events are fired from worker threads in the server, with no
// call per event. The test host is the server's own start-up and bus server library with one
// test class added.
#pragma once

#include <string>

#include "bench_context.h"

namespace trelon::bench {

struct TEventPathRun {
    double PerSecond = 0;
    long OutOfOrder = 0;  // events that did not follow the one before of their object
    int EventsPerClient = 0;
    std::string Busy;  // the share of a core each process took
};

// Starts the test host (no other server may own the bus name meanwhile) and stops it after.
TEventPathRun MeasureEventPath(TBenchContext& context, int clients);

}  // namespace trelon::bench
