/*
 * Reads two tables indexed by speed code 0 to 7, one of baud rates and one of frame gaps, and
 * derives the silence that ends a frame from them.
 */
#include "transports/speed_codes.h"

#include <algorithm>
#include <array>

namespace trelon {

namespace {

constexpr std::array<int, kSpeedCodeCount> kBaudRates = {1200,  2400,  4800,  9600,
                                                         19200, 38400, 57600, 115200};
// For code 3 at 9600 baud, 38.5 bits take about 4.01 ms, which rounds up to 5.
constexpr std::array<int, kSpeedCodeCount> kFrameGapTimes = {33, 17, 9, 5, 3, 2, 1, 1};

}  // namespace

int BaudRate(int code) {
    return IsValidSpeedCode(code) ? kBaudRates[size_t(code)] : 0;
}

int FrameGapTime(int code) {
    return IsValidSpeedCode(code) ? kFrameGapTimes[size_t(code)] : 0;
}

int GapUnit(int speedCode, int minGapUnit) {
    return std::max(FrameGapTime(speedCode), minGapUnit);
}

// For example, unit 5 times multiplier 255 gives 1275 ms.
int64_t ByteGap(int gapUnit, uint8_t multiplier) {
    return int64_t(gapUnit) * multiplier;
}

}  // namespace trelon
