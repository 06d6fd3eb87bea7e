// Modbus enumerations of the server: the shared codes, and the master's own parity coding
// and request kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modbus_codes.h"

namespace trelon {

// Parity as the master keeps it in its settings and requests.
enum TMasterParity : uint8_t { mpNone = 0, mpOdd = 1, mpEven = 2 };

// Element 0 of a request array.
enum class TRequestKind : uint8_t {
    Exchange = 0,
    GetDeviceName = 1,
    ReadHoldRegs = 2,
    WriteHoldRegs = 3,
    ReadInputRegs = 4,
    ReadHoldBins = 5,
    WriteHoldBins = 6,
    ReadInputBins = 7,
    ReadTimeArch = 8,
    ReadIndexArch = 9,
    ReadStatus = 10,
    Diagnostics = 11,
    ReadTimeArchMatched = 12,
};

// Size of the buffer a frame is built in and an answer arrives in.
inline constexpr size_t kFrameCapacity = 600;

}  // namespace trelon
