// The BitBus codec: a request (kind, address, first byte sent and a value) is read from the
// first bytes and framed; the rest, cut to 300 bytes, is read as the instrument's answer
// payload for that kind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "bb_exchange.h"
#include "codepage.h"
#include "expect.h"
#include "fuzz_input.h"

using namespace trelon;
using fuzz::Expect;

namespace {

// The answer handed to ParseAnswer is at most this many bytes; any longer rest of the input is
// cut.
constexpr size_t kMaxPayload = 300;

// An integer, a double (any bit pattern), a text or a byte array, as a client may queue.
TVariant MakeValue(fuzz::TFuzzInput& in) {
    // Picks 0 for an integer, 1 for a double, 2 for a text and 3 for an array, each with about a
    // quarter of the inputs.
    uint8_t type = in.Byte() % 4;
    if (type == 0) return TVariant(int32_t(in.Long()));
    if (type == 1) {
        // Two longs make the 64 bits, the first read as the high half, so NaNs, infinities and
        // subnormals all reach the framer.
        uint64_t bits = uint64_t(in.Long()) << 32 | in.Long();
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        return TVariant(x);
    }
    // Up to 319 bytes. Each byte is kept both as a text byte and as an integer shifted by 64: byte
    // 0 gives -64 and byte 200 gives 136.
    size_t n = in.Word() % 320;
    std::vector<TVariant> items;
    std::string text;
    for (size_t k = 0; k < n; ++k) {
        uint8_t b = in.Byte();
        text += char(b);
        items.push_back(TVariant(int32_t(b) - 64));
    }
    if (type == 2) return TVariant(Cp1251ToUtf8(text));
    return TVariant::Array(vtVariant, std::move(items));
}

void CheckFrame(TBBKind kind, uint32_t address, const TVariant& value, int32_t memLength) {
    std::array<uint8_t, 1024> buffer;
    // A known filler, so that any byte written past the frame shows.
    buffer.fill(0xA5);
    size_t length = 0;
    try {
        length = TBBExchange::MakeRequest(kind, address, value, memLength, buffer, 0);
    } catch (const EBBRequestError& e) {
        // A refusal must still carry a non-empty message.
        Expect(*e.what() != 0, "a refused request without a reason");
        return;
    }
    // The first byte counts the whole frame, so no frame can be longer than 255 bytes.
    Expect(length >= 3 && length <= 255, "a frame length beyond its length byte");
    Expect(buffer[0] == length, "a length byte that does not count the frame");
    // The last byte is the checksum of all before it: a 5-byte frame has buffer[0] == 5 and
    // buffer[4] == Checksum(buffer[0..3]).
    Expect(TBBExchange::Checksum(std::span(buffer).first(length - 1)) == buffer[length - 1],
           "a wrong checksum");
    // Exactly one zero byte follows the frame; the byte after it must still be the filler. The
    // buffer holds 1024 bytes, so both indices stay in range for length up to 255.
    Expect(buffer[length] == 0 && buffer[length + 1] == 0xA5, "no spare byte, or more");
}

void CheckAnswer(TBBKind kind, const TBBAnswer& a) {
    Expect(a.Code == bpGood || a.Code == bpBad || a.Code == bpRefused, "an unknown code");
    if (kind == bkExchange) Expect(a.Code != bpRefused, "an exchange refused, not retried");
    // A failed answer must carry no value.
    if (a.Code != bpGood) return Expect(a.Value.IsEmpty(), "a value beside a failure");
    const TVariant& v = a.Value;
    switch (kind) {
        case bkReadInt:
        case bkWriteInt:
            return Expect(v.Type() == vtInteger, "an integer of another type");
        case bkReadFloat:
        case bkWriteFloat:
            return Expect(v.Type() == vtDouble && std::isfinite(v.RawReal()),
                          "a number not finite or of another type");
        case bkReadStr:
        case bkWriteStr:
            return Expect(v.Type() == vtString && IsValidUtf8(v.RawString()) &&
                              v.RawString().find('\0') == std::string::npos,
                          "a text that is not UTF-8 cut at its NUL");
        case bkRun:
            return Expect(v.IsEmpty(), "a command with a value");
        // The remaining kinds all answer with memory.
        default:
            return Expect(v.Type() == (vtArray | vtByte) && v.Dims() == 1 && v.LowBound() == 0,
                          "memory that is not a byte array from 0");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TFuzzInput in(std::span(data, size));
    auto kind = TBBKind(in.Byte() % 10);
    uint32_t address = in.Long();
    // On odd bytes the address keeps only its low 16 bits.
    if (in.Byte() & 1) address &= 0xFFFF;  // mostly parameter addresses
    uint8_t firstSent = in.Byte();
    // Sign-extended, so 0xFFFF gives -1 and negative lengths are tried too.
    auto memLength = int32_t(int16_t(in.Word()));
    TVariant value = MakeValue(in);
    CheckFrame(kind, address, value, memLength);

    // An exact copy, so that a read past the payload is caught.
    std::span<const uint8_t> rest = in.Rest();
    std::vector<uint8_t> payload(rest.begin(), rest.begin() + std::min(rest.size(), kMaxPayload));
    // firstSent plays no part in the frame check; it only goes with the answer.
    CheckAnswer(kind, TBBExchange::ParseAnswer(kind, address, firstSent, payload));
    return 0;
}
