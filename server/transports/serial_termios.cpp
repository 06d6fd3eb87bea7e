/*
 * Builds the termios settings of a serial port from plain numbers: raw mode without flow control,
 * then speed, hardware flow and character format, each applied by its own call. Each call changes
 * only the termios passed in and none touches a port. The caller chooses the order, but
 * MakeRawTermios clears CRTSCTS, so a later SetTermiosHardwareFlow decides hardware flow.
 */
#include "transports/serial_termios.h"

namespace trelon {

namespace {

// Maps a baud rate to its termios constant. Any rate not listed gives B0, which SetTermiosSpeed
// takes as unsupported; for example, 14400 gives B0 and then false.
speed_t SpeedConstant(int baud) {
    switch (baud) {
        case 110:
            return B110;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// Any count other than 5, 6 or 7 falls back to eight data bits, so 9 or 0 gives CS8.
tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

}  // namespace

void MakeRawTermios(termios& t) {
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver; without CREAD no byte
    // would be received.
    t.c_cflag |= CLOCAL | CREAD;
    // Hardware flow starts off; SetTermiosHardwareFlow turns it on.
    t.c_cflag &= ~tcflag_t(CRTSCTS);
    // No software flow control and no input parity check, so XON and XOFF bytes pass through as
    // data.
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    // With the port non-blocking, a read of nothing then fails with EAGAIN, and a read that
    // returns 0 means the line was hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

bool SetTermiosSpeed(termios& t, int baud) {
    speed_t s = SpeedConstant(baud);
    // An unsupported rate leaves both speeds of t untouched.
    if (s == B0) return false;
    ::cfsetispeed(&t, s);
    ::cfsetospeed(&t, s);
    return true;
}

void SetTermiosHardwareFlow(termios& t, bool on) {
    if (on)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~tcflag_t(CRTSCTS);
}

void SetTermiosFormat(termios& t, const TSerialFormat& format) {
    // Clears every size, parity and stop bit first, so nothing of a previous format is left
    // behind.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= SizeFlag(format.DataBits);
    switch (format.Parity) {
        case TSerialParity::None:
            break;
        case TSerialParity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case TSerialParity::Even:
            t.c_cflag |= PARENB;
            break;
        case TSerialParity::Mark:
            // CMSPAR with PARODD fixes the parity bit at 1 (mark); without PARODD, as for Space
            // below, it is fixed at 0.
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case TSerialParity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // Any stop-bit setting other than One gives two stop bits.
    if (format.StopBits != TSerialStopBits::One) t.c_cflag |= CSTOPB;
}

}  // namespace trelon
