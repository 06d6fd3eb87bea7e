// The BitBus codec: request frames, their checksum, and the reading of answer payloads.
// Pure functions over bytes and automation values; no state is kept between calls, so every
// operation may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "variant.h"

namespace trelon {

// Request kinds, numbered as the channel task stores them.
enum TBBKind : int {
    bkReadInt = 0,
    bkReadFloat = 1,
    bkReadStr = 2,
    bkReadMem = 3,
    bkWriteInt = 4,
    bkWriteFloat = 5,
    bkWriteStr = 6,
    bkWriteMem = 7,
    bkRun = 8,
    bkExchange = 9,
};

// How an answer was read: good (value obtained), bad (retried), refused by the instrument.
enum TBBParseCode : int { bpGood = 0, bpBad = 1, bpRefused = 2 };

struct TBBAnswer {
    TBBParseCode Code = bpBad;
    TVariant Value;  // empty unless Code is bpGood
};

// A request that cannot be framed: its frame would not fit the length byte or the buffer,
// or a value has no frame (a non-finite number, a date off the calendar, a bad array).
// The message says why; nothing is queued for such a request.
class EBBRequestError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Largest payloads that keep the frame's length byte within 255.
inline constexpr int kMaxReadMemLength = 249;
inline constexpr size_t kMaxWriteMemBytes = 248;
inline constexpr size_t kMaxWriteStrBytes = 250;         // with an index
inline constexpr size_t kMaxWriteStrBytesNoIndex = 251;  // index 255
inline constexpr size_t kMaxExchangeBytes = 253;
// The low byte of a parameter address that means "no index".
inline constexpr uint8_t kNoIndex = 0xFF;

class TBBExchange {
  public:
    // (0 - XOR of the bytes) mod 256.
    static uint8_t Checksum(std::span<const uint8_t> bytes);

    // Writes the request's frame into buffer from position on, followed by one spare byte 0,
    // and returns the frame's length. address is the parameter address (code in the high
    // byte, index in the low byte; 16 bits) or, for ReadMem and WriteMem, the memory
    // address (32 bits). memLength is read by ReadMem only. Raises EBBRequestError when the
    // request has no frame; then nothing beyond position has been promised.
    static size_t MakeRequest(TBBKind kind, uint32_t address, const TVariant& value,
                              int32_t memLength, std::span<uint8_t> buffer, size_t position);

    // Reads an answer payload (the bytes after the envelope, terminator included).
    // firstSent is the code byte of the request (for Exchange the first byte sent). Never
    // raises and never reads beyond the payload.
    static TBBAnswer ParseAnswer(TBBKind kind, uint32_t address, uint8_t firstSent,
                                 std::span<const uint8_t> payload);

    // The payload without its terminator byte, converted by DosToWin (Windows-1251 bytes),
    // and whether it is a refusal: bpRefused for a refusal text, bpGood otherwise, bpBad for
    // an empty payload (not even a terminator).
    static TBBParseCode AnswerText(std::span<const uint8_t> payload, std::string& text);

    // Russian letters and Ё of code page 866 to their Windows-1251 bytes; other bytes stay.
    static std::string DosToWin(std::string_view text);
};

}  // namespace trelon
