// Baud rates without a termios constant (14400, 56000, 128000, 256000) set through the
// kernel's termios2 interface (BOTHER). Kept apart: its header clashes with <termios.h>.
#pragma once

namespace trelon {

// The rates of the list the serial ports offer that have no termios constant.
constexpr bool IsCustomSpeed(int baud) {
    return baud == 14400 || baud == 56000 || baud == 128000 || baud == 256000;
}

// Sets both directions of the open port fd to baud; false (errno set) when the driver
// refuses.
bool SetCustomSpeed(int fd, int baud);

}  // namespace trelon
