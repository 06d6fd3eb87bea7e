/*
 * Opens a serial device and writes to it for a simulated device. OpenRawPort turns the baud rate
 * into a termios speed code first, so an unknown rate throws before anything is opened. It then
 * opens the device non-blocking and switches it to raw mode. WriteAll loops because a non-blocking
 * write may take only part of the data.
 */
#include "raw_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace trelon {

namespace {

speed_t SpeedCode(int baud) {
    static const std::pair<int, speed_t> kSpeeds[] = {
        {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    // Only these ten rates are accepted.
    for (auto [value, code] : kSpeeds)
        if (value == baud) return code;
    throw std::invalid_argument("no serial speed " + std::to_string(baud));
}

}  // namespace

TFd OpenRawPort(const std::filesystem::path& path, int baud) {
    speed_t speed = SpeedCode(baud);
    // O_NOCTTY stops the port from becoming the controlling terminal. O_NONBLOCK makes a write to
    // a full port fail with EAGAIN instead of waiting.
    TFd port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!port.Valid()) throw std::system_error(errno, std::generic_category(), path.string());
    termios settings{};
    if (::tcgetattr(port.Get(), &settings) != 0)
        throw std::system_error(errno, std::generic_category(), "tcgetattr " + path.string());
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetspeed(&settings, speed);
    if (::tcsetattr(port.Get(), TCSANOW, &settings) != 0)
        throw std::system_error(errno, std::generic_category(), "tcsetattr " + path.string());
    return port;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The code waits up to 10 ms for room and then writes again. A timeout simply loops.
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 10);
        } else if (n < 0 && errno != EINTR) {
            // EINTR and a zero-byte write both loop; any other error ends the write.
            return false;
        }
    }
    return true;
}

}  // namespace trelon
