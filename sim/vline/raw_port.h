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
// Writes every byte, waiting while the port is full; false when the port has gone.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

}  // namespace trelon
