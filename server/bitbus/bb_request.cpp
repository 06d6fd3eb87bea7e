/*
 * Builds BitBus request frames and copies them into a caller's line buffer. MakeRequest calls
 * Build, which dispatches on the kind to a builder that lays out the body from the code byte on.
 * Framed then puts the length byte in front and the checksum behind. Every value or size that
 * cannot be framed ends in Refuse, which throws EBBRequestError before the buffer is touched, so
 * MakeRequest writes either a whole frame plus a spare zero byte or nothing.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bb_codes.h"
#include "bb_exchange.h"
#include "bus_date.h"
#include "bus_number.h"
#include "codepage.h"

namespace trelon {

namespace {

using TFrame = std::vector<uint8_t>;

[[noreturn]] void Refuse(const std::string& why) {
    throw EBBRequestError(why);
}

// A frame from its code on: the length byte goes in front and the checksum behind.
TFrame Framed(TFrame body) {
    // The length byte counts itself and the checksum: a 3-byte body gives length 5, and a 254-byte
    // body is refused.
    if (body.size() + 2 > 255) Refuse("the frame is longer than 255 bytes");
    body.insert(body.begin(), uint8_t(body.size() + 2));
    // The checksum also covers the length byte just inserted.
    body.push_back(TBBExchange::Checksum(body));
    return body;
}

TFrame Plain(uint8_t code, uint8_t idx) {
    // Index 0xFF means no index, so only the code byte is sent.
    return idx == kNoIndex ? Framed({code}) : Framed({code, idx});
}

TFrame TextFrame(uint8_t code, uint8_t idx, const std::string& cp1251) {
    // The code, the index, the text and its zero terminator must leave room for the length and
    // checksum bytes.
    size_t limit = idx == kNoIndex ? kMaxWriteStrBytesNoIndex : kMaxWriteStrBytes;
    if (cp1251.size() > limit)
        Refuse("the text is " + std::to_string(cp1251.size()) + " bytes, at most " +
               std::to_string(limit) + " fit a frame");
    TFrame body{code};
    if (idx != kNoIndex) body.push_back(idx);
    body.insert(body.end(), cp1251.begin(), cp1251.end());
    body.push_back(0);
    return Framed(std::move(body));
}

// The integer values of a one-dimensional array indexed from 0, low 8 bits each.
TFrame ArrayBytes(const TVariant& value, size_t limit) {
    if (!value.IsArray() || value.Dims() != 1 || value.LowBound() != 0)
        Refuse("the value is not a one-dimensional array indexed from 0");
    if (value.Size() > limit)
        Refuse("the array has " + std::to_string(value.Size()) + " elements, at most " +
               std::to_string(limit) + " fit a frame");
    TFrame bytes;
    try {
        // Each element keeps its low byte only (300 becomes 44); an element ToInt64 rejects
        // refuses the whole request.
        for (const TVariant& item : value.Items()) bytes.push_back(uint8_t(item.ToInt64()));
    } catch (const EVariantError&) {
        Refuse("an array element is not an integer");
    }
    return bytes;
}

int32_t IntValue(const TVariant& value) {
    try {
        return value.ToInt();
    } catch (const EVariantError&) {
        Refuse("the value is not a 32-bit integer");
    }
}

double RealValue(const TVariant& value) {
    double x = 0;
    try {
        x = value.ToDouble();
    } catch (const EVariantError&) {
        Refuse("the value is not a number");
    }
    // NaN and infinities are refused here, before any formatting.
    if (!std::isfinite(x)) Refuse("the value is not a finite number");
    return x;
}

uint8_t RoundedIndex(double x) {
    int32_t v = 0;
    // Only the low byte of the rounded value is sent: 257.0 gives 1.
    if (!RoundToInt32(x, v)) Refuse("the value is beyond 32-bit integers");
    return uint8_t(v);
}

TFrame ReadInt(uint8_t code, uint8_t idx) {
    // 0xA4 is always sent with index byte 0 whatever idx holds; its answer is read as two raw
    // bytes.
    return code == 0xA4 ? Framed({0xA4, 0}) : Plain(code, idx);
}

TFrame ReadFloat(uint8_t code, uint8_t idx) {
    if (code != 0x42) return Plain(code, idx);
    // Index 1 asks code 0x42 and index 2 asks code 0x43, each with index byte 0.
    if (idx == 1) return Plain(0x42, 0);  // the instrument's date
    if (idx == 2) return Plain(0x43, 0);  // its time
    Refuse("the date parameter has the indexes 1 (date) and 2 (time) only");
}

TFrame Memory(uint8_t op, uint32_t address, const TFrame& data) {
    // Any bit above bit 15 selects the second memory bank.
    if (address > 0xFFFF) op += 16;
    TFrame body{op, uint8_t(address >> 8), uint8_t(address)};
    body.insert(body.end(), data.begin(), data.end());
    body.push_back(0);
    return Framed(std::move(body));
}

TFrame ReadMem(uint32_t address, int32_t length) {
    if (length < 0 || length > kMaxReadMemLength)
        Refuse("the memory length " + std::to_string(length) + " is not within 0.." +
               std::to_string(kMaxReadMemLength));
    // The body carries length spaces as places for the data, then the terminator.
    return Memory(8, address, TFrame(size_t(length), 0x20));
}

TFrame WriteInt(uint8_t code, uint8_t idx, int32_t v) {
    auto vL = uint8_t(v);
    // The value's low byte goes before the index: code 0xA0, index 3, value 0x1FF gives A0 FF 03
    // 00.
    if (IsWriteByteCode(code)) return Framed({code, vL, idx, 0});
    switch (code) {
        case 0x80:
            if (idx == kNoIndex) return Framed({0x80, vL, 0});
            // With an index, 0x80 sends 16 bits, high byte first.
            return Framed({0x80, idx, uint8_t(v >> 8), vL, 0});
        case 0xAF:
        case 0x9F:
        case 0xA8:
            return Framed({code, idx, vL, 0});
        case 0x89:
            // 0x89 carries the value's low byte in the index position.
            return Plain(0x89, vL);
        default:
            // Other codes send the value as decimal text, -12 as "-12".
            return TextFrame(code, idx, std::to_string(v));
    }
}

TFrame WriteFloat(uint8_t code, uint8_t idx, double x) {
    switch (code) {
        case 0x41: {
            std::array<uint8_t, 12> digits{};
            // The twelve digit bytes from ClockDigits are followed by two zero bytes.
            if (!ClockDigits(x, digits)) Refuse("the value is not a date and time");
            TFrame body{0x41};
            for (uint8_t d : digits) body.push_back(d);
            body.insert(body.end(), {0, 0});
            return Framed(std::move(body));
        }
        case 0x88:
        case 0x89:
        case 0x8A:
        case 0x90:
        case 0x92:
        case 0x98:
        case 0x9F:
            // These codes send the rounded value as the index byte; idx is ignored.
            return Plain(code, RoundedIndex(x));
        case 0x9D:
            // 0x9D ignores the value and always sends 0xFF.
            return Framed({0x9D, idx, 0xFF, 0});
        case 0xD2:
            // The value is sent times ten, so 1.5 is formatted as 15; a finite but huge x can
            // overflow when multiplied.
            if (!std::isfinite(x * 10)) Refuse("the value times 10 is not a finite number");
            return TextFrame(code, idx, FormatBusReal(x * 10));
        default:
            return TextFrame(code, idx, FormatBusReal(x));
    }
}

// The text goes byte for byte in Windows-1251; characters it lacks become "?".
TFrame WriteStr(uint8_t code, uint8_t idx, const TVariant& value) {
    std::string text;
    try {
        text = value.ToText();
    } catch (const EVariantError&) {
        Refuse("the value is not a text");
    }
    return TextFrame(code, idx, Utf8ToCp1251(text));
}

TFrame Exchange(const TVariant& value) {
    TFrame body = ArrayBytes(value, kMaxExchangeBytes);
    if (body.empty()) Refuse("the array to send is empty");
    return Framed(std::move(body));
}

TFrame Build(TBBKind kind, uint32_t address, const TVariant& value, int32_t memLength) {
    if (kind == bkReadMem) return ReadMem(address, memLength);
    if (kind == bkWriteMem) return Memory(9, address, ArrayBytes(value, kMaxWriteMemBytes));
    if (kind == bkExchange) return Exchange(value);
    // Only parameter kinds are limited to 16 bits; the memory kinds above take 32-bit addresses.
    if (address > 0xFFFF) Refuse("the parameter address is beyond 16 bits");
    auto code = uint8_t(address >> 8), idx = uint8_t(address);
    switch (kind) {
        case bkReadInt:
            return ReadInt(code, idx);
        case bkReadFloat:
            return ReadFloat(code, idx);
        case bkReadStr:
        case bkRun:
            return Plain(code, idx);
        case bkWriteInt:
            return WriteInt(code, idx, IntValue(value));
        case bkWriteFloat:
            return WriteFloat(code, idx, RealValue(value));
        case bkWriteStr:
            return WriteStr(code, idx, value);
        default:
            Refuse("unknown request kind " + std::to_string(int(kind)));
    }
}

}  // namespace

size_t TBBExchange::MakeRequest(TBBKind kind, uint32_t address, const TVariant& value,
                                int32_t memLength, std::span<uint8_t> buffer, size_t position) {
    TFrame frame = Build(kind, address, value, memLength);
    // Checking position first keeps the subtraction from wrapping; the frame needs one more byte
    // for the spare zero.
    if (position > buffer.size() || buffer.size() - position < frame.size() + 1)
        Refuse("the frame does not fit the line buffer");
    std::copy(frame.begin(), frame.end(), buffer.begin() + position);
    buffer[position + frame.size()] = 0;  // the spare byte
    return frame.size();
}

}  // namespace trelon
