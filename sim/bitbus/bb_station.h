// The instrument on its line: opens the envelope of each request heard (RS-232 0, 0, frame;
// RS-485 address, frame), keeps silent for frames with a wrong checksum or for another
// address, and wraps each answer in the line's envelope, damaged when the corrupt knob says
// so. Free of I/O.
#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "bb_instrument.h"
#include "bb_wire.h"

namespace trelon::bbsim {

// Bytes to send, and how long after the request they go.
struct TOutput {
    TBytes Bytes;
    std::chrono::milliseconds Delay{0};
};

std::vector<TOutput> ServeRequest(TLineKind line, TBBInstrument& instrument,
                                  std::span<const std::uint8_t> request);

}  // namespace trelon::bbsim
