// The values BBComMaster's calls hand to the channel, made from the client's arguments:
// byte arrays, texts for the line, and the bodies of Init and ReadArchiv. Pure functions;
// a value that has no sound request raises EBBRequestError with the reason.
#pragma once

#include <cstdint>
#include <string>

#include "bb_exchange.h"
#include "variant.h"

namespace trelon {

// A one-dimensional array of integers 0-255 (of any integer type, or of automation values
// holding them, from any lower bound) as an array of bytes indexed from 0.
TVariant ByteArrayValue(const TVariant& value);

// The UTF-8 text unchanged when every character of it has a Windows-1251 byte; raises
// otherwise (the line would carry "?" in its place).
std::string LineText(const std::string& utf8);

// The Exchange body that initialises an instrument: 0x45, 0x00.
TVariant InitBody();
inline constexpr int32_t kInitParAddr = 0x4500;

// Bytes of one archive record described by DataType: an integer type code or a
// one-dimensional array of them (anything else counts as the single code 18). Codes 2 and
// 18 take 2 bytes, 3, 4 and 19 take 4, any other 1.
int ArchiveRecordSize(const TVariant& dataType);

// The memory-read body of one archive record: 24 (Bank not 0) or 8, the address's bits
// 8-15 and 0-7, one 0x20 per record byte, 0. Raises for a record of no bytes.
TVariant ArchiveBody(int32_t bank, uint32_t address, const TVariant& dataType);

}  // namespace trelon
