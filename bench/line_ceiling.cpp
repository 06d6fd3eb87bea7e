/*
 * Estimates one exchange's time on a serial line as the fixed pause, both frames at the given
 * speed, and the silence that ends the answer; the rate is its reciprocal.
 */
#include "line_ceiling.h"

#include "transports/com_transport.h"
#include "transports/speed_codes.h"

namespace trelon::bench {

namespace {

// Scans every speed code of the transport; -1 when the baud is not offered.
int SpeedCodeOf(int baud) {
    for (int code = 0; code < kSpeedCodeCount; ++code)
        if (BaudRate(code) == baud) return code;
    return -1;
}

}  // namespace

double CeilingExchangeMs(const TExchangeShape& s) {
    int code = SpeedCodeOf(s.Baud);
    if (code < 0) return 0;
    // Example: 10 bits x (8 + 9) bytes at 19200 baud is about 8.85 ms.
    double lineMs = 1000.0 * s.BitsPerChar * (s.RequestBytes + s.AnswerBytes) / s.Baud;
    int gapMs = ByteGap(GapUnit(code, 0), uint8_t(s.Multiplier));
    return double(kPauseBeforeRequest) + lineMs + gapMs;
}

// An unknown speed gives 0 ms, so the rate is 0 rather than a division by zero.
double CeilingPerSecond(const TExchangeShape& s) {
    double ms = CeilingExchangeMs(s);
    return ms > 0 ? 1000.0 / ms : 0;
}

}  // namespace trelon::bench
