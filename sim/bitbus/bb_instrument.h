// A BitBus instrument without hardware: a table of parameters, two banks of memory (the
// second holds the archive records), its commands and its fault knobs. A request frame goes
// in, the answers it makes come out (none: the instrument keeps silent). Free of I/O and of
// clocks; not thread-safe (the line that serves it guards it).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bb_wire.h"

namespace trelon::bbsim {

constexpr std::uint8_t kNoIndex = 0xFF;

enum class TParamKind { Int, Float, Text };

struct TParam {
    TParamKind Kind = TParamKind::Int;
    std::int64_t Int = 0;
    double Float = 0;
    std::string Text;  // UTF-8
};

// The instrument's clock, as its display shows it (year of the century).
struct TClockFace {
    int Day = 7, Month = 3, Year = 9, Hour = 12, Minute = 34, Second = 56;
};

enum class TCorruption { Checksum, Byte };

// A count of answers a fault applies to: 0 none, N the next N, kAlways every one.
constexpr int kAlways = -1;

struct TKnobs {
    std::chrono::milliseconds Slow{0};          // every answer this late
    std::chrono::milliseconds InitDelay{1000};  // "Initialization finished" this long after
    int Silent = 0;
    int Refuse = 0;  // answered "Недопустимо"
    int Corrupt = 0;
    TCorruption CorruptKind = TCorruption::Checksum;
};

// One answer: its payload (terminator included), from which address (RS-485: its own, or 0
// for the end of an initialisation), and how long after the request it goes.
struct TAnswer {
    TBytes Payload;
    bool FromZero = false;
    std::chrono::milliseconds Delay{0};
};

class TBBInstrument {
  public:
    static constexpr std::size_t kBankSize = 0x10000;
    static constexpr std::size_t kArchiveRecord = 16;
    static constexpr std::size_t kArchiveRecords = 32;

    // With the default contents (docs/bitbus-simulator.md).
    explicit TBBInstrument(std::uint8_t address = 1);

    std::uint8_t Address() const { return address_; }
    void SetAddress(std::uint8_t address) { address_ = address; }
    TKnobs& Knobs() { return knobs_; }

    void SetInt(std::uint8_t code, std::uint8_t index, std::int64_t value);
    void SetFloat(std::uint8_t code, std::uint8_t index, double value);
    void SetText(std::uint8_t code, std::uint8_t index, std::string utf8);
    const TParam* Find(std::uint8_t code, std::uint8_t index) const;
    const std::map<std::uint16_t, TParam>& Params() const { return params_; }
    void SetClock(const TClockFace& clock) { clock_ = clock; }
    const TClockFace& Clock() const { return clock_; }
    // `address` as on the line: above 0xFFFF the second bank. False past the bank's end.
    bool WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes);
    TBytes ReadMemory(std::uint32_t address, std::size_t count) const;

    // The answers to a request frame (length byte and checksum already checked), with the
    // silent, refuse and slow knobs applied.
    std::vector<TAnswer> Serve(std::span<const std::uint8_t> frame);
    // Whether this answer is to be damaged (uses up one of the corrupt knob's count).
    bool TakeCorrupt();

  private:
    std::vector<TAnswer> Answer(std::span<const std::uint8_t> frame);
    std::vector<TAnswer> Command(std::uint8_t code, std::uint8_t index) const;
    TBytes ReadParam(std::uint8_t code, std::uint8_t index) const;
    TBytes WriteText(std::uint8_t code, std::span<const std::uint8_t> body);
    TBytes StoreInt(std::uint8_t code, std::uint8_t index, std::int64_t value);
    TBytes MemoryRead(std::span<const std::uint8_t> frame) const;
    TBytes MemoryWrite(std::span<const std::uint8_t> frame);
    TBytes SetClockDigits(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t>& Bank(std::uint32_t address);
    const std::vector<std::uint8_t>& Bank(std::uint32_t address) const;
    void LoadDefaults();

    std::uint8_t address_;
    TKnobs knobs_;
    std::map<std::uint16_t, TParam> params_;  // by code << 8 | index
    TClockFace clock_;
    std::vector<std::uint8_t> banks_[2];
};

// A count knob applies to this answer; uses one up.
bool TakeCount(int& count);

}  // namespace trelon::bbsim
