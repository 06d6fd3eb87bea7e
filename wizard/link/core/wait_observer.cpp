#include "wait_observer.h"

#include <chrono>

namespace trelon::wizard {

namespace {
TWaitObserver* g_observer = nullptr;
int g_depth = 0;  // waits under way, all on the program's one thread

qint64 NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

TWaitObserver* TWaitObserver::Current() {
    return g_observer;
}

void TWaitObserver::Set(TWaitObserver* observer) {
    g_observer = observer;
}

TObservedWait::TObservedWait(TWaitKind kind, int requestedMs)
    : observer_(g_observer), kind_(kind), requestedMs_(requestedMs) {
    if (!observer_) return;
    depth_ = g_depth++;
    startedNs_ = NowNs();
}

TObservedWait::~TObservedWait() {
    if (!observer_) return;
    --g_depth;
    // The observer may have been taken away meanwhile.
    if (g_observer == observer_)
        observer_->Waited(kind_, startedNs_, NowNs(), requestedMs_, depth_);
}

}  // namespace trelon::wizard
