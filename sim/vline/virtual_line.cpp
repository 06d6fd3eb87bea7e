/*
 * Runs the line on its own thread. Loop waits in ppoll on the engine's descriptors plus an
 * eventfd, lets the engine service what is ready, runs queued commands and publishes finished
 * frames. Each public call goes through Run, which queues a packaged_task, wakes the thread
 * through the eventfd and waits for the result. Because of this, engine_, stop_ and hook_ are
 * touched only on that thread. Finished frames go back to callers under framesLock_, and WaitFrame
 * waits for them on framesPassed_.
 */
#include "virtual_line.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/eventfd.h>
#include <sys/prctl.h>

#include <pthread.h>
#include <sched.h>

namespace trelon {

namespace {

std::filesystem::path LinkDirectory(const TLineOptions& options) {
    if (!options.Directory.empty()) return options.Directory;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one both fall back to /tmp.
    return (runtime && *runtime) ? runtime : "/tmp";
}

std::array<std::filesystem::path, 2> LinksOf(const TLineOptions& options) {
    auto directory = LinkDirectory(options);
    return {directory / options.NameA, directory / options.NameB};
}

TFd MakeWakeEvent() {
    // The eventfd is non-blocking, so RunCommands' read returns at once when no command was
    // posted.
    TFd event(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!event.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
    return event;
}

timespec Remaining(TLineTime deadline) {
    // A deadline that has already passed gives a zero timeout, so ppoll returns at once instead of
    // receiving a negative time.
    auto left = std::max(deadline - TLineClock::now(), TLineClock::duration::zero());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanos.count())};
}

// Pacing is only as good as the thread's wake-ups: ask for wake-ups on time (at high
// speeds a character lasts well under the default timer slack) and, where the system
// allows it, the lowest real-time priority, so that a loaded machine does not put false
// gaps into bursts. The thread only ever sleeps in ppoll(), so it cannot starve others.
void TuneLineThread() {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    sched_param param{};
    param.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

// engine_ is given links_, which is declared before it and so is already built.
TVirtualLine::TVirtualLine(TLineOptions options)
    : links_(LinksOf(options)),
      engine_(links_, options.Paced, options.Word),
      wake_(MakeWakeEvent()),
      thread_([this] { Loop(); }) {}

TVirtualLine::~TVirtualLine() {
    // Stopping is itself a command, so it runs between loop passes. Loop sees stop_ at its next
    // check and returns, and join waits for that.
    Run([this] { stop_ = true; });
    thread_.join();
}

void TVirtualLine::Run(std::function<void()> action) const {
    // On the line's thread, for example inside the hook, the action runs directly. Queueing it
    // there would wait forever for a task that only this thread can run.
    if (std::this_thread::get_id() == thread_.get_id()) return action();
    std::packaged_task<void()> task(std::move(action));
    auto done = task.get_future();
    {
        std::lock_guard lock(commandsLock_);
        commands_.push_back(std::move(task));
    }
    std::uint64_t one = 1;
    // The eventfd counter adds up, so several posts before the thread reads it still wake the
    // thread.
    [[maybe_unused]] auto written = ::write(wake_.Get(), &one, sizeof one);
    // get() rethrows any exception the action threw, in the calling thread.
    done.get();
}

void TVirtualLine::Loop() {
    TuneLineThread();
    while (!stop_) {
        auto set = engine_.PollSet();
        // The engine's slots come first and the wake event last, so first(kPollSlots) gives back
        // exactly the engine's entries.
        std::array<pollfd, TLineEngine::kPollSlots + 1> all{};
        std::copy(set.begin(), set.end(), all.begin());
        all.back() = {wake_.Get(), POLLIN, 0};
        WaitForEvents(all);
        // The clock is read after the wait, so the engine works with the moment it is actually
        // serviced.
        engine_.Service(std::span(all).first(TLineEngine::kPollSlots), TLineClock::now());
        RunCommands();
        Publish(engine_.Advance(TLineClock::now()));
    }
}

void TVirtualLine::WaitForEvents(std::span<pollfd> set) {
    auto deadline = engine_.NextDeadline();
    timespec timeout{};
    if (deadline) timeout = Remaining(*deadline);
    if (::ppoll(set.data(), set.size(), deadline ? &timeout : nullptr, nullptr) < 0) {
        // When ppoll fails, for example when a signal interrupts it, the results are cleared so
        // the engine does not act on stale revents.
        for (pollfd& entry : set) entry.revents = 0;
    }
}

void TVirtualLine::RunCommands() {
    std::uint64_t count;
    // The counter is drained on every pass; when nothing was posted, the read just fails with
    // nothing to read.
    [[maybe_unused]] auto read = ::read(wake_.Get(), &count, sizeof count);
    std::deque<std::packaged_task<void()>> commands;
    {
        std::lock_guard lock(commandsLock_);
        // The swap takes all queued commands under the lock and runs them outside it, so callers
        // can queue more in the meantime.
        commands.swap(commands_);
    }
    for (auto& command : commands) command();
}

void TVirtualLine::Publish(std::vector<TFrameRecord> frames) {
    if (frames.empty()) return;
    for (const TFrameRecord& frame : frames) {
        try {
            // The hook runs before the frames are stored, and outside framesLock_.
            if (hook_) hook_(frame);
        } catch (...) {
            // A failing observer must not stop the line.
        }
    }
    std::lock_guard lock(framesLock_);
    for (TFrameRecord& frame : frames) {
        auto& kept = frames_[IndexOf(frame.Direction)];
        // At kKeptFrames, that direction's oldest frame is dropped to make room.
        if (kept.size() == kKeptFrames) kept.pop_front();
        kept.push_back(std::move(frame));
    }
    framesPassed_.notify_all();
}

std::string TVirtualLine::Device(TEnd end) const {
    std::string device;
    Run([&] { device = engine_.End(end).Device(); });
    return device;
}

void TVirtualLine::Paced(bool paced) {
    Run([&] { engine_.SetPaced(paced); });
}

void TVirtualLine::DropNextFrame(TDirection direction) {
    Run([&] { engine_.Path(direction).ArmDrop(); });
}

void TVirtualLine::CorruptNextFrame(TDirection direction, std::size_t offset, std::uint8_t mask) {
    Run([&] { engine_.Path(direction).ArmCorrupt(offset, mask); });
}

void TVirtualLine::DelayNextFrame(TDirection direction, std::chrono::milliseconds delay) {
    Run([&] { engine_.Path(direction).ArmDelay(delay); });
}

void TVirtualLine::Cut() {
    Cut(TDirection::AtoB);
    Cut(TDirection::BtoA);
}

void TVirtualLine::Cut(TDirection direction) {
    Run([&] { engine_.Path(direction).SetCut(true); });
}

void TVirtualLine::Restore() {
    Restore(TDirection::AtoB);
    Restore(TDirection::BtoA);
}

void TVirtualLine::Restore(TDirection direction) {
    Run([&] { engine_.Path(direction).SetCut(false); });
}

void TVirtualLine::Unplug(TEnd end) {
    Run([&] { engine_.End(end).Unplug(); });
}

void TVirtualLine::Replug(TEnd end) {
    Run([&] { engine_.End(end).Plug(); });
}

TPathCounters TVirtualLine::Counters(TDirection direction) const {
    TPathCounters counters;
    Run([&] { counters = engine_.Path(direction).Counters(); });
    return counters;
}

std::optional<TLineTime> TVirtualLine::NextArrival(TDirection direction) const {
    std::optional<TLineTime> arrival;
    Run([&] { arrival = engine_.Path(direction).NextArrival(); });
    return arrival;
}

std::optional<TFrameRecord> TVirtualLine::WaitFrame(TDirection direction,
                                                    std::chrono::milliseconds timeout) {
    std::unique_lock lock(framesLock_);
    auto& kept = frames_[IndexOf(direction)];
    // The predicate is checked before any waiting, so a frame already kept comes back at once. A
    // timeout with no frame gives empty.
    if (!framesPassed_.wait_for(lock, timeout, [&] { return !kept.empty(); })) return std::nullopt;
    TFrameRecord frame = std::move(kept.front());
    kept.pop_front();
    return frame;
}

void TVirtualLine::OnFrame(std::function<void(const TFrameRecord&)> hook) {
    // Capturing by reference is sound because Run waits for the action to finish. A null hook
    // turns the calls off.
    Run([&] { hook_ = std::move(hook); });
}

}  // namespace trelon
