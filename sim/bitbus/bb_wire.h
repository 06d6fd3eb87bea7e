// BitBus bytes on the instrument's side of the line: the frame checksum, the envelopes of
// the two line kinds, and the cutting of what the instrument hears into requests by their
// length bytes. Free of I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trelon::bbsim {

using TBytes = std::vector<std::uint8_t>;

enum class TLineKind { RS232, RS485 };

// Two's complement of the XOR of the bytes.
std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes);
// A frame whose length byte matches its size (at least 3) and whose last byte is its checksum.
bool IsWholeFrame(std::span<const std::uint8_t> frame);

// The request frame inside a request as heard; empty when the envelope is wrong. On RS-485
// the address byte comes back in `address`.
std::optional<TBytes> OpenRequest(TLineKind line, std::span<const std::uint8_t> request,
                                  std::uint8_t& address);
// The answer as it goes on the line: RS-232 0, payload; RS-485 address, L, 0, payload, cs.
TBytes WrapAnswer(TLineKind line, std::uint8_t address, std::span<const std::uint8_t> payload);

// Cuts the bytes heard into requests: RS-232 0, 0, L, ...; RS-485 address, L, ... (the
// answers of other instruments on the bus have the same form and are cut the same way).
// Bytes that cannot begin a request are dropped until the line falls quiet.
class TRequestCutter {
  public:
    explicit TRequestCutter(TLineKind line) : line_(line) {}
    std::vector<TBytes> Push(std::span<const std::uint8_t> bytes);
    // The line fell quiet: an unfinished request is dropped.
    void Quiet();
    bool Pending() const { return !pending_.empty() || broken_; }

  private:
    // Size of the whole request once the length byte is known; 0 while it is not, -1 when
    // the bytes cannot begin a request.
    int ExpectedSize() const;

    TLineKind line_;
    TBytes pending_;
    bool broken_ = false;
};

}  // namespace trelon::bbsim
