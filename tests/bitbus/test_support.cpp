/*
 * Builds the BitBus codec tests' frames, checksummed byte lists, variant arrays and payloads,
 * leaving every encoding and parsing step to TBBExchange. Dos and Bytes produce payloads as an
 * instrument sends them, and Parse forwards to ParseAnswer with its arguments reordered.
 */
#include "test_support.h"

#include <array>

#include "codepage.h"

namespace trelon::test {

// The 1024-byte buffer holds any frame a length byte allows, so refusals come from the codec. The
// frame is written at position 0, and its n bytes are returned without the spare byte.
TBytes Frame(TBBKind kind, uint32_t address, const TVariant& value, int32_t memLength) {
    std::array<uint8_t, 1024> buffer{};
    size_t n = TBBExchange::MakeRequest(kind, address, value, memLength, buffer, 0);
    return TBytes(buffer.begin(), buffer.begin() + n);
}

TBytes WithChecksum(TBytes bytes) {
    bytes.push_back(TBBExchange::Checksum(bytes));
    return bytes;
}

TVariant ByteArray(const std::vector<int32_t>& values) {
    std::vector<TVariant> items;
    for (int32_t v : values) items.push_back(TVariant(v));
    return TVariant::Array(vtVariant, std::move(items));
}

TVariant FilledArray(size_t n, int32_t element) {
    return TVariant::Array(vtVariant, std::vector<TVariant>(n, TVariant(element)));
}

// Windows-1251 to code page 866 for the letters that the instruments send.
TBytes Dos(const std::string& utf8) {
    TBytes out;
    for (char c : Utf8ToCp1251(utf8)) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0 && b <= 0xEF)
            b -= 0x40;
        else if (b >= 0xF0)
            b -= 0x10;
        else if (b == 0xA8)
            b = 0xF0;
        out.push_back(b);
    }
    // The terminator comes last, which AnswerText then drops.
    out.push_back(0);
    return out;
}

TBytes Bytes(const std::string& raw) {
    return TBytes(raw.begin(), raw.end());
}

// ParseAnswer takes the first byte sent before the payload.
TBBAnswer Parse(TBBKind kind, uint32_t address, const TBytes& payload, uint8_t firstSent) {
    return TBBExchange::ParseAnswer(kind, address, firstSent, payload);
}

}  // namespace trelon::test
