#include <string>
#include <vector>

#include "answer_words.h"
#include "bb_codes.h"
#include "bb_exchange.h"
#include "bus_date.h"
#include "bus_number.h"
#include "bus_text.h"

namespace trelon {

namespace {

using TBytes = std::span<const uint8_t>;

const TBBAnswer kBad{bpBad, {}};

TBBAnswer Good(TVariant value) {
    return {bpGood, std::move(value)};
}

// A reader of Windows-1251 text that may fail: bad when it does.
template <typename T, typename Reader>
TBBAnswer FromText(const std::string& text, Reader read) {
    T v{};
    if (!read(text, v)) return kBad;
    return Good(TVariant(v));
}

bool ReadBits(std::string_view text, int32_t& out) {
    if (text.size() > 32) return false;  // more bits than the value has
    uint32_t v = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '1')
            v |= 1u << i;
        else if (text[i] != '0')
            return false;
    }
    out = int32_t(v);
    return true;
}

// Leading blanks removed, the rest hexadecimal digits only, within 32 bits (bit pattern
// kept: "FFFFFFFF" is -1).
bool ReadHex(std::string_view text, int32_t& out) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos)
        return false;
    out = int32_t(std::stoul(std::string(text), nullptr, 16));
    return true;
}

bool ReadRounded(std::string_view text, int32_t& out) {
    double x = 0;
    return ParseBusReal(text, x) && RoundToInt32(x, out);
}

TBBAnswer ReadInt(uint8_t code, const std::string& text) {
    switch (code) {
        case 0x38:
        case 0x3B:
            return FromText<int32_t>(text, ReadBits);
        case 0x40:
            return FromText<int32_t>(text, ReadHex);
        case 0x87:
        case 0x97:
            return FromText<int32_t>(text, ReadRounded);
        case 0xA2:
            return FromText<int32_t>(text, BaudRateIndex);
        case 0xAA:
            return FromText<int32_t>(text, SensorPlacement);
        case 0xD5:
            return FromText<int32_t>(text, ModeBits);
        default:
            return FromText<int32_t>(text, ParseBusInt);
    }
}

TBBAnswer ReadFloat(uint8_t code, uint8_t idx, const std::string& text) {
    if (code != 0x42) return FromText<double>(text, ParseBusReal);
    if (idx == 1) return FromText<double>(text, ParseBusDate);
    if (idx == 2) return FromText<double>(text, ParseBusTime);
    return kBad;
}

TVariant ByteArray(TBytes bytes, size_t zeros = 0) {
    std::vector<TVariant> items;
    items.reserve(bytes.size() + zeros);
    for (uint8_t b : bytes) items.push_back(TVariant::OfInt(vtByte, b));
    for (size_t k = 0; k < zeros; ++k) items.push_back(TVariant::OfInt(vtByte, 0));
    return TVariant::Array(vtByte, std::move(items));
}

// The address echoed in bytes 0 and 1, then the data, then the terminator.
TBBAnswer Memory(uint32_t address, TBytes payload) {
    if (payload.size() < 3 || payload[0] != uint8_t(address >> 8) || payload[1] != uint8_t(address))
        return kBad;
    return Good(ByteArray(payload.subspan(2, payload.size() - 3)));
}

// Answers read from raw bytes, before any text check; false when the kind reads text.
bool RawAnswer(TBBKind kind, uint8_t code, uint8_t idx, TBytes payload, TBBAnswer& out) {
    if (kind == bkWriteInt && IsWriteByteCode(code)) {
        out = payload.empty() ? kBad : Good(int32_t(payload[0]));
        return true;
    }
    if (kind == bkWriteInt && code == 0xAF) {
        out = payload.size() < 2 || payload[0] != idx ? kBad : Good(int32_t(payload[1]));
        return true;
    }
    if (kind == bkReadInt && code == 0xA4 && payload.size() == 2) {
        out = Good(int32_t(payload[0]));
        return true;
    }
    return false;
}

// A memory or archive read answers with the echoed address, the data and the terminator;
// the value is the data with a 0 in the terminator's place.
TBBAnswer Exchange(uint8_t firstSent, TBytes payload) {
    if (firstSent != 8 && firstSent != 24) return Good(ByteArray(payload));
    if (payload.size() < 3) return kBad;
    return Good(ByteArray(payload.subspan(2, payload.size() - 3), 1));
}

TBBAnswer FromAnswerText(TBBKind kind, uint32_t address, uint8_t firstSent, TBytes payload,
                         const std::string& text) {
    auto code = uint8_t(address >> 8), idx = uint8_t(address);
    switch (kind) {
        case bkReadInt:
            if (code == 0xA4) return kBad;  // not the two bytes it must be
            return ReadInt(code, text);
        case bkReadFloat:
            return ReadFloat(code, idx, text);
        case bkReadStr:
        case bkWriteStr:
            return Good(BusTextToUtf8(text));
        case bkReadMem:
        case bkWriteMem:
            return Memory(address, payload);
        case bkWriteInt:
            return FromText<int32_t>(text, ParseBusInt);
        case bkWriteFloat:
            if (code == 0x41) return FromText<double>(text, ParseBusDate);
            return FromText<double>(text, ParseBusReal);
        case bkRun:
            return RunAnswerFits(code, idx, text) ? Good({}) : kBad;
        case bkExchange:
            return Exchange(firstSent, payload);
        default:
            return kBad;
    }
}

}  // namespace

TBBParseCode TBBExchange::AnswerText(std::span<const uint8_t> payload, std::string& text) {
    if (payload.empty()) {
        text.clear();
        return bpBad;  // not even the terminator
    }
    text = DosToWin(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size() - 1));
    return IsRefusalText(text) ? bpRefused : bpGood;
}

TBBAnswer TBBExchange::ParseAnswer(TBBKind kind, uint32_t address, uint8_t firstSent,
                                   std::span<const uint8_t> payload) {
    TBBAnswer raw;
    if (RawAnswer(kind, uint8_t(address >> 8), uint8_t(address), payload, raw)) return raw;
    std::string text;
    TBBParseCode textCode = AnswerText(payload, text);
    if (textCode == bpBad) return kBad;
    // A refusal to an exchange is retried like any bad answer.
    if (textCode == bpRefused) return {kind == bkExchange ? bpBad : bpRefused, {}};
    return FromAnswerText(kind, address, firstSent, payload, text);
}

}  // namespace trelon
