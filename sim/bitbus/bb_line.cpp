/*
 * Runs the instrument's line on one thread. A poll loop waits on the serial port and on an eventfd
 * that the destructor signals. What it reads goes through the request cutter, and each whole
 * request is served under the same lock that Edit takes. The framed answers are queued by the time
 * they are due. The poll timeout is the earlier of the next due answer and the end of the quiet
 * that drops an unfinished request, so both happen without a separate timer.
 */
#include "bb_line.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "raw_port.h"

namespace trelon::bbsim {

namespace {

using namespace std::chrono_literals;

// An unfinished request is dropped after this much quiet: twenty characters, at least 50 ms.
std::chrono::milliseconds QuietAt(int baud) {
    // Twenty characters of ten bits each take 200000/baud ms: at 9600 baud that is 20 ms, so the
    // 50 ms floor wins; at 600 baud it is 333 ms.
    return std::max<std::chrono::milliseconds>(50ms, std::chrono::milliseconds(200000 / baud));
}

}  // namespace

TBBLine::TBBLine(const std::filesystem::path& port, TLineKind line, int baud,
                 TBBInstrument instrument, TExchangeHook hook)
    : line_(line),
      quiet_(QuietAt(baud)),
      instrument_(std::move(instrument)),
      hook_(std::move(hook)),
      port_(OpenRawPort(port, baud)),
      wake_(::eventfd(0, EFD_CLOEXEC)),
      cutter_(line) {
    if (!wake_.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { Loop(); });
}

TBBLine::~TBBLine() {
    std::uint64_t one = 1;
    // Writing to the eventfd makes the loop's poll return and the loop end, so join does not wait.
    [[maybe_unused]] auto written = ::write(wake_.Get(), &one, sizeof one);
    thread_.join();
}

int TBBLine::NextTimeout() const {
    std::optional<TClock::time_point> next;
    if (cutter_.Pending()) next = lastHeard_ + quiet_;
    if (!due_.empty() && (!next || due_.front().At < *next)) next = due_.front().At;
    if (!next) return -1;
    // Rounded up so poll does not wake a moment early; a time already past gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - TClock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

void TBBLine::Heard(std::span<const std::uint8_t> bytes, TClock::time_point now) {
    lastHeard_ = now;
    for (const TBytes& request : cutter_.Push(bytes)) {
        ++requests_;
        // Because this clears for each request, it also drops answers queued by an earlier request
        // cut from the same read.
        due_.clear();  // the instrument turns to the new request
        std::vector<TOutput> outputs;
        {
            std::lock_guard lock(lock_);
            outputs = ServeRequest(line_, instrument_, request);
        }
        if (hook_) hook_(request, outputs);
        for (TOutput& output : outputs)
            due_.push_back(TDue{now + output.Delay, std::move(output.Bytes)});
        std::stable_sort(due_.begin(), due_.end(),
                         [](const TDue& a, const TDue& b) { return a.At < b.At; });
    }
}

void TBBLine::SendDue(TClock::time_point now) {
    while (!due_.empty() && due_.front().At <= now) {
        WriteAll(port_.Get(), due_.front().Bytes);
        due_.erase(due_.begin());
    }
}

void TBBLine::Loop() {
    for (;;) {
        pollfd fds[] = {{port_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, NextTimeout()) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        auto now = TClock::now();
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[512];
            ssize_t n = ::read(port_.Get(), buffer, sizeof buffer);
            if (n > 0) Heard({buffer, static_cast<std::size_t>(n)}, now);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The far end is away; look again later unless told to stop.
            pollfd wake{wake_.Get(), POLLIN, 0};
            if (::poll(&wake, 1, 100) != 0) return;
        }
        if (cutter_.Pending() && now - lastHeard_ >= quiet_) cutter_.Quiet();
        SendDue(TClock::now());
    }
}

}  // namespace trelon::bbsim
