// TSerialPort on POSIX termios: the device node opened O_NOCTTY | O_NONBLOCK and locked with
// flock() and TIOCEXCL, poll() for input and output room, TIOCOUTQ and TIOCSERGETLSR to see
// the transmitter empty, TIOCMBIS/TIOCMBIC for RTS and DTR, TIOCMGET for the carrier.
#include "transports/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "transports/serial_custom_speed.h"
#include "transports/serial_termios.h"

namespace trelon {

namespace {

using namespace std::chrono_literals;

// The shortest sleep while waiting for the transmitter.
constexpr auto kMinDrainStep = 200us;

// These errnos mean the device has gone rather than that the call was refused; Status() maps them
// to Lost and all others to Failed.
bool IsLossErrno(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

}  // namespace

// The eventfd is nonblocking, so Interrupt() and Rearm() never wait; if it cannot be made, wakeFd_
// stays -1, both calls do nothing, and ppoll ignores the negative entry.
TSerialPort::TSerialPort() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TSerialPort::~TSerialPort() {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void TSerialPort::Interrupt() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    // Adds 1 to the counter, which then stays readable, so every PollUntil returns kInterrupted
    // until Rearm() reads it.
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void TSerialPort::Rearm() {
    if (wakeFd_ < 0) return;
    uint64_t count = 0;
    // One read empties the counter whatever its value, so one Rearm() undoes several Interrupt()
    // calls; with nothing pending, the nonblocking read just fails.
    [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

int TSerialPort::PollUntil(short events, TClock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on each pass, so a retry after EINTR waits only for the
        // rest; a past deadline gives a zero timeout and one poll that returns at once.
        auto left = std::max(deadline - TClock::now(), TClock::duration(0));
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        // With events 0 the port entry gets fd -1, which ppoll ignores, so the call only sleeps
        // until the deadline or Interrupt().
        pollfd entries[2] = {{wakeFd_, POLLIN, 0}, {events ? fd_ : -1, events, 0}};
        int n = ::ppoll(entries, 2, &ts, nullptr);
        // The wake entry is checked first, so an interrupt wins even when the port is ready too.
        if (n > 0 && entries[0].revents) return kInterrupted;
        if (n > 0) return entries[1].revents;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

bool TSerialPort::Fail(const char* operation) {
    error_ = std::string(operation) + ": " + std::strerror(errno);
    return false;
}

TPortStatus TSerialPort::Status(const char* operation) {
    // errno is saved before Fail(), whose string building may change it.
    int error = errno;
    Fail(operation);
    return IsLossErrno(error) ? TPortStatus::Lost : TPortStatus::Failed;
}

bool TSerialPort::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps open, read and write from blocking; all waiting goes through PollUntil with
    // a deadline.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail("open");
    // Closes the half-opened descriptor but keeps errno, so the reason reported is the failing
    // step's.
    auto refuse = [&](const char* operation) {
        int error = errno;
        ::close(fd);
        errno = error;
        return Fail(operation);
    };
    // flock holds against every other opener, root included; TIOCEXCL keeps out programs
    // that do not lock (it does not hold against root, and a pseudo-terminal may refuse it).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // With LOCK_NB, EWOULDBLOCK means someone else holds the lock, and it is reported as in
        // use instead of as an errno text.
        if (errno == EWOULDBLOCK) {
            ::close(fd);
            error_ = "the port is in use (locked by another owner)";
            return false;
        }
        return refuse("flock");
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return refuse("tcgetattr");
    ::ioctl(fd, TIOCEXCL);
    MakeRawTermios(t);
    SetTermiosSpeed(t, 9600);
    SetTermiosFormat(t, TSerialFormat{});
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return refuse("tcsetattr");
    ::tcflush(fd, TCIOFLUSH);
    // Members are set only after every step has succeeded, so a failed open leaves the object
    // closed.
    fd_ = fd;
    path_ = path;
    baud_ = 9600;
    format_ = TSerialFormat{};
    error_.clear();
    return true;
}

bool TSerialPort::Close() {
    if (fd_ < 0) return true;
    // fd_ is cleared before close(), so the port counts as closed even when close() reports an
    // error; EINTR is not reported as one.
    int fd = fd_;
    fd_ = -1;
    // The lock goes with the descriptor.
    if (::close(fd) != 0 && errno != EINTR) return Fail("close");
    return true;
}

template <class F>
TPortStatus TSerialPort::Update(const char* operation, F change) {
    // Reads the settings, lets change edit them and writes them with TCSANOW; a change that
    // returns false gives Failed and writes nothing.
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return Status(operation);
    if (!change(t)) {
        error_ = std::string(operation) + ": not available";
        return TPortStatus::Failed;
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return Status(operation);
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::SetSpeed(int baud, bool hardwareFlow) {
    bool standard = true;
    // The flow setting and a standard rate are written in one tcsetattr; standard records whether
    // SetTermiosSpeed had a constant for baud.
    TPortStatus status = Update("set speed", [&](termios& t) {
        SetTermiosHardwareFlow(t, hardwareFlow);
        standard = SetTermiosSpeed(t, baud);
        return true;
    });
    // A rate without a termios constant goes through termios2 on top of the flow setting.
    if (status == TPortStatus::Ok && !standard && !IsCustomSpeed(baud)) {
        error_ = "set speed: " + std::to_string(baud) + " baud not available";
        status = TPortStatus::Failed;
    } else if (status == TPortStatus::Ok && !standard && !SetCustomSpeed(fd_, baud)) {
        status = Status("set speed");
    }
    // baud_ changes only on success, so CharTime() keeps timing by the rate the port really has.
    if (status == TPortStatus::Ok) baud_ = baud;
    return status;
}

TPortStatus TSerialPort::SetFormat(const TSerialFormat& format) {
    TPortStatus status = Update("set character format", [&](termios& t) {
        SetTermiosFormat(t, format);
        return true;
    });
    if (status == TPortStatus::Ok) format_ = format;
    return status;
}

bool TSerialPort::RequestLowLatency() {
    serial_struct info{};
    if (::ioctl(fd_, TIOCGSERIAL, &info) != 0) return Fail("TIOCGSERIAL");
    // If the flag is already set, it returns without a second ioctl.
    if (info.flags & ASYNC_LOW_LATENCY) return true;
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd_, TIOCSSERIAL, &info) != 0) return Fail("TIOCSSERIAL");
    return true;
}

TPortStatus TSerialPort::SetRts(bool on) {
    // TIOCMBIS sets and TIOCMBIC clears only the named bit, leaving the other modem lines as they
    // are.
    int bits = TIOCM_RTS;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return Status(on ? "TIOCMBIS" : "TIOCMBIC");
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::SetDtr(bool on) {
    int bits = TIOCM_DTR;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return Status(on ? "TIOCMBIS" : "TIOCMBIC");
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::Carrier(bool* on) {
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) return Status("TIOCMGET");
    *on = (bits & TIOCM_CAR) != 0;
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::WriteAll(std::span<const uint8_t> bytes, TClock::time_point deadline) {
    while (!bytes.empty()) {
        // A partial write shortens the span and writes again at once; only EAGAIN or a zero count
        // leads to waiting for POLLOUT.
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Status("write");
        int events = PollUntil(POLLOUT, deadline);
        if (events == kInterrupted) return TPortStatus::Aborted;
        if (events < 0) return Status("poll");
        if (events == 0) {
            error_ = "write: the port took no more bytes in time";
            return TPortStatus::TimedOut;
        }
        // Any other poll result means there is room again, and the loop retries the write.
        if (events & (POLLHUP | POLLERR | POLLNVAL)) {
            error_ = "write: hang-up";
            return TPortStatus::Lost;
        }
    }
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::Drain(TClock::time_point deadline) {
    // The output queue is watched rather than waited for with tcdrain() alone, which cannot
    // be given a deadline: with the handshake held off it would never return.
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) break;  // not offered: tcdrain() below
        if (queued <= 0) break;
        auto now = TClock::now();
        if (now >= deadline) {
            error_ = "drain: the bytes did not leave in time";
            return TPortStatus::TimedOut;
        }
        // Sleeps about as long as the queued bytes need on the line: 100 bytes of a 10-bit
        // character at 9600 baud, 1041 µs each, give about 104 ms; never less than 200 µs, never
        // past the deadline.
        auto step = std::max<TClock::duration>(CharTime() * queued, kMinDrainStep);
        if (PollUntil(0, std::min(now + step, deadline)) == kInterrupted)
            return TPortStatus::Aborted;
    }
    // Reached once TIOCOUTQ reports an empty queue, or at once where it is not offered; EINTR is
    // not reported as a failure.
    if (::tcdrain(fd_) != 0 && errno != EINTR) return Status("tcdrain");
    // The last character may still be in the shift register: give it a few character times.
    auto emptyBy = std::min(deadline, TClock::now() + CharTime() * 4 + 1ms);
    for (;;) {
        int lsr = 0;
        // A driver without TIOCSERGETLSR ends the loop at once; TEMT set means the shift register
        // is empty.
        if (::ioctl(fd_, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT)) break;
        auto now = TClock::now();
        // Reaching emptyBy is not an error, and Drain still returns Ok.
        if (now >= emptyBy) break;
        auto step = std::max<TClock::duration>(CharTime() / 4, kMinDrainStep);
        if (PollUntil(0, std::min(now + step, emptyBy)) == kInterrupted)
            return TPortStatus::Aborted;
    }
    return TPortStatus::Ok;
}

TPortStatus TSerialPort::WaitInput(TClock::time_point deadline) {
    int events = PollUntil(POLLIN, deadline);
    if (events == kInterrupted) return TPortStatus::Aborted;
    if (events < 0) return Status("poll");
    // A timeout leaves error_ as it was.
    if (events == 0) return TPortStatus::TimedOut;
    // Bytes that came before a hang-up are read first; the read then reports the loss.
    if (events & POLLIN) return TPortStatus::Ok;
    error_ = "poll: hang-up";
    return TPortStatus::Lost;
}

TPortStatus TSerialPort::Read(std::span<uint8_t> buffer, size_t* got) {
    *got = 0;
    // An empty buffer returns at once, since a zero-length read would return 0 and look like a
    // hang-up.
    if (buffer.empty()) return TPortStatus::Ok;
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            *got = size_t(n);
            return TPortStatus::Ok;
        }
        // On this descriptor a zero-byte read means hang-up, while EAGAIN means nothing has
        // arrived and is reported as Ok with *got 0.
        if (n == 0) {
            error_ = "read: hang-up";
            return TPortStatus::Lost;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return TPortStatus::Ok;
        return Status("read");
    }
}

int TSerialPort::BytesWaiting() {
    int n = 0;
    // A failed ioctl reads as 0 bytes waiting, the same as an empty queue.
    if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

bool TSerialPort::Purge(bool input, bool output) {
    if (!input && !output) return true;
    // Both flags flush both queues; otherwise only the one asked for is flushed.
    int what = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (::tcflush(fd_, what) != 0) return Fail("tcflush");
    return true;
}

std::chrono::microseconds TSerialPort::CharTime() const {
    // Bits per character times a million over the rate, in whole µs: a 10-bit character at 9600
    // baud gives 1041 µs; the max keeps a zero rate from dividing by zero.
    return std::chrono::microseconds(int64_t(CharBits(format_)) * 1'000'000 / std::max(baud_, 1));
}

}  // namespace trelon
