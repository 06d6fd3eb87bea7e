/*
 * Runs THayesEngine on a serial port from one background thread. The thread polls the port and an
 * eventfd, feeds what it reads to Receive, calls Tick and writes every reply back to the port.
 * mutex_ guards the engine and stop_, and changed_ is notified after each pass so that WaitUntil
 * can test its condition again.
 */
#include "hayes_modem.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "raw_port.h"

namespace trelon::modem {

namespace {

using namespace std::chrono_literals;

// The longest the loop sleeps with nothing due (it also wakes for bytes and for stop).
constexpr auto kIdleWait = 200ms;

}  // namespace

// thread_ is declared last, so Loop starts only after the port, the eventfd and the engine exist.
THayesModem::THayesModem(const std::filesystem::path& port, int baud)
    : port_(OpenRawPort(port, baud)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      thread_([this] { Loop(); }) {}

// stop_ is set under the lock; the eventfd write then wakes poll, so join does not wait out an
// idle wait.
THayesModem::~THayesModem() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof one);
    thread_.join();
}

void THayesModem::Send(const TBytes& bytes) {
    if (!bytes.empty()) WriteAll(port_.Get(), bytes);
}

void THayesModem::DropCarrier() {
    std::lock_guard lock(mutex_);
    Send(engine_.DropCarrier());
    changed_.notify_all();
}

bool THayesModem::WaitUntil(const std::function<bool(const THayesEngine&)>& condition,
                            std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return condition(engine_); });
}

void THayesModem::Loop() {
    std::array<uint8_t, 256> buffer{};
    for (;;) {
        auto wait = kIdleWait;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // Rounding up keeps the wait from ending before the due time, so Tick finds the event
            // due. The wait is clamped between 0 and 200 ms.
            if (auto due = engine_.NextDue())
                wait =
                    std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*due - TClock::now()),
                               0ms, kIdleWait);
        }
        pollfd entries[2] = {{port_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
        ::poll(entries, 2, int(wait.count()));
        // A hung-up port stays readable: sleep out the wait instead of spinning.
        if (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            std::this_thread::sleep_for(std::max(wait, 10ms));
        std::lock_guard lock(mutex_);
        if (stop_) return;
        // Reads repeatedly until read gives no more bytes, handing each chunk to Receive together
        // with its arrival time.
        for (;;) {
            ssize_t n = ::read(port_.Get(), buffer.data(), buffer.size());
            if (n <= 0) break;
            Send(
                engine_.Receive(std::span<const uint8_t>(buffer.data(), size_t(n)), TClock::now()));
        }
        Send(engine_.Tick(TClock::now()));
        changed_.notify_all();
    }
}

}  // namespace trelon::modem
