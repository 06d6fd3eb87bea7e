/*
 * Sets any baud rate through termios2: the CBAUD bits are cleared in both directions, BOTHER is
 * set, and the rate is stored as a plain number.
 */
#include "transports/serial_custom_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace trelon {

bool SetCustomSpeed(int fd, int baud) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace trelon
