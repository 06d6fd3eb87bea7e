// Helpers for the BitBus codec tests: frames built into a line buffer, payloads from text,
// and answers read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bb_exchange.h"
#include "variant.h"

namespace trelon::test {

using TBytes = std::vector<uint8_t>;

// The frame of a request, without the spare byte.
TBytes Frame(TBBKind kind, uint32_t address, const TVariant& value = {}, int32_t memLength = 0);
// The bytes followed by their checksum.
TBytes WithChecksum(TBytes bytes);

// A byte array indexed from 0, as a client queues it.
TVariant ByteArray(const std::vector<int32_t>& values);
// n elements of the given value.
TVariant FilledArray(size_t n, int32_t element = 0);

// A payload as the instrument sends it: the UTF-8 text in code page 866 (Russian letters;
// everything else as it stands), then the terminator 0.
TBytes Dos(const std::string& utf8);
TBytes Bytes(const std::string& raw);

TBBAnswer Parse(TBBKind kind, uint32_t address, const TBytes& payload, uint8_t firstSent = 0);

}  // namespace trelon::test
