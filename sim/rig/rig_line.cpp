#include "rig_line.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "raw_port.h"

namespace trelon::rig {

using namespace std::chrono_literals;

TRigLine::TRigLine(TRigService& service, const TRigClock& clock, std::vector<TRigDevice*> devices,
                   const TLineOptions& options, int baud)
    : service_(service),
      clock_(clock),
      devices_(std::move(devices)),
      baud_(baud),
      line_(options),
      port_(OpenRawPort(line_.Path(TEnd::B), baud)),
      wake_(::eventfd(0, EFD_CLOEXEC)) {
    if (!wake_.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { Loop(); });
}

TRigLine::~TRigLine() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.Get(), &one, sizeof one);
    thread_.join();
}

bool TRigLine::Pause(int ms) {
    pollfd wake{wake_.Get(), POLLIN, 0};
    return ::poll(&wake, 1, ms) == 0;
}

void TRigLine::Answer(const TBytes& frame) {
    auto answer = service_.Serve(frame, clock_.Now(), devices_);
    if (!answer) return;
    if (answer->Delay.count() > 0 && !Pause(static_cast<int>(answer->Delay.count()))) return;
    WriteAll(port_.Get(), answer->Bytes);  // a line gone takes the answer with it
}

bool TRigLine::Hear(TFrameCollector& collector, std::vector<TBytes>& frames) {
    std::uint8_t buffer[512];
    ssize_t n = ::read(port_.Get(), buffer, sizeof buffer);
    if (n <= 0) return false;
    frames =
        collector.Push({buffer, static_cast<std::size_t>(n)}, std::chrono::steady_clock::now());
    return true;
}

void TRigLine::Loop() {
    TFrameCollector collector(TFrameCollector::SilenceAt(baud_, 20ms));
    for (;;) {
        int timeout = -1;
        if (auto deadline = collector.Deadline()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        pollfd fds[] = {{port_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        std::vector<TBytes> frames;
        if (fds[0].revents & POLLIN) {
            Hear(collector, frames);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            if (!Pause(100)) return;  // the far end is away; look again later
        } else if (collector.Deadline()) {
            // The line looked silent for as long as a frame may pause. The line is asked
            // first whether it owes the device bytes (its thread may be late to hand them
            // on), then the port: a byte handed on meanwhile is waiting there.
            auto arrival = line_.NextArrival(TDirection::AtoB);
            if (!Hear(collector, frames))
                frames = collector.Idle(std::chrono::steady_clock::now(), arrival);
        }
        for (const TBytes& frame : frames) Answer(frame);
    }
}

}  // namespace trelon::rig
