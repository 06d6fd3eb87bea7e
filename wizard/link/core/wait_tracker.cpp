/*
 * Counts nested waits per tracker and queues deferred actions. The queued actions are flushed from
 * a zero-time timer once the depth is back to zero. One global pointer names the main window's
 * tracker, which default scopes use.
 */
#include "wait_tracker.h"

#include <QTimer>

namespace trelon::wizard {

namespace {
TWaitTracker* g_main = nullptr;
}  // namespace

TWaitTracker* TWaitTracker::Main() {
    return g_main;
}

void TWaitTracker::SetMain(TWaitTracker* tracker) {
    g_main = tracker;
}

void TWaitTracker::Enter() {
    ++depth_;
}

void TWaitTracker::Leave() {
    // Guarded so that an unmatched Leave cannot drive the depth below zero.
    if (depth_ > 0) --depth_;
    if (depth_ == 0 && !pending_.empty()) Schedule();
}

void TWaitTracker::RunWhenIdle(std::function<void()> action) {
    pending_.push_back(std::move(action));
    if (depth_ == 0) Schedule();
}

void TWaitTracker::Schedule() {
    // scheduled_ keeps at most one timer pending, however many actions are queued.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] { Flush(); });
}

void TWaitTracker::Flush() {
    scheduled_ = false;
    // Queued calls also run inside a wait's event loop; Leave schedules again.
    if (depth_ > 0) return;
    std::vector<std::function<void()>> actions;
    // Swapping the queue out first lets an action queue further actions through RunWhenIdle
    // without touching the vector being walked; those actions go to a new flush.
    actions.swap(pending_);
    for (auto& action : actions) action();
}

TWaitScope::TWaitScope() : tracker_(TWaitTracker::Main()) {
    if (tracker_) tracker_->Enter();
}

TWaitScope::TWaitScope(TWaitTracker& tracker) : tracker_(&tracker) {
    tracker_->Enter();
}

TWaitScope::~TWaitScope() {
    if (tracker_) tracker_->Leave();
}

}  // namespace trelon::wizard
