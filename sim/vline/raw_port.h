// A simulated device's end of a serial line: opened raw, non-blocking, at a speed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "unique_fd.h"

namespace trelon {

// Throws std::system_error when the port cannot be opened or set, std::invalid_argument for
// a speed termios does not have.
TFd OpenRawPort(const std::filesystem::path& path, int baud);
// Writes every byte, waiting while the port is full; false when the port has gone or, with a
// stop descriptor, as soon as that becomes readable (so an owner stopping never hangs on a
// port nobody drains). Without one it waits for as long as the port stays full.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int stopFd = -1);

}  // namespace trelon
