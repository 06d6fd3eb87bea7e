/*
 * Simulates an instrument on a serial line: a table of parameters keyed by code and index, two
 * memory banks of kBankSize bytes, a clock, and knobs that delay, silence, refuse or damage
 * answers. Serve takes one received frame, applies the silent and refuse counts, and otherwise
 * lets Answer pick a handler by the frame's code and length. Each handler returns payload bytes,
 * most of them text followed by a zero byte. Texts are stored as UTF-8, read from Windows-1251
 * when the master writes them and turned into CP866 for answers.
 */
#include "bb_instrument.h"

#include <algorithm>
#include <cstdio>

#include "bb_text.h"
#include "bb_words.h"
#include "codepage.h"

namespace trelon::bbsim {

namespace {

const char* const kUnknown = "Не понимаю такое ...";
const char* const kNotAllowed = "Недопустимо";
const char* const kInitializing = "Инициализация...";
const char* const kInitialized = "Инициализация закончена";

std::uint16_t Key(std::uint8_t code, std::uint8_t index) {
    // The code is the high byte and the index the low one: code 0x21 with index 2 gives 0x2102.
    return static_cast<std::uint16_t>(code << 8 | index);
}

// The longest text an answer carries: with its terminator, the envelope's length byte
// (payload + 3) stays within 255.
constexpr std::size_t kMaxText = 251;

TBytes TextPayload(std::string_view utf8) {
    // The cut is made in bytes after conversion: a 300-byte text becomes 251 bytes plus the
    // terminator, a 252-byte payload.
    std::string text = Utf8ToCp866(utf8);
    if (text.size() > kMaxText) text.resize(kMaxText);
    TBytes payload(text.begin(), text.end());
    payload.push_back(0);  // the terminator
    return payload;
}

std::vector<TAnswer> One(TBytes payload) {
    // Wraps one payload into a single answer whose other fields keep their defaults.
    return {TAnswer{std::move(payload)}};
}

// Codes whose written value travels as one raw byte: code, value, index, 0.
bool IsRawByteCode(std::uint8_t code) {
    static const std::uint8_t kCodes[] = {0x87, 0x97, 0xA0, 0xA1, 0xA3, 0xAB, 0xD4, 0xD8};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// Codes set by a plain frame whose index byte is the new value.
bool IsSetByIndex(std::uint8_t code) {
    static const std::uint8_t kCodes[] = {0x88, 0x89, 0x8A, 0x90, 0x92, 0x98, 0x9F};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

bool IsCommand(std::uint8_t code) {
    return code == 0x00 || code == 0x45 || code == 0x54 || code == 0xC5 || code == 0xC6;
}

std::string TwoDigits(int a, char separator, int b, int c) {
    // Each value is taken modulo 100, so 105 prints as "05".
    char text[16];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, separator, b % 100, separator,
                  c % 100);
    return text;
}

std::string DateText(const TClockFace& clock) {
    return TwoDigits(clock.Day, '.', clock.Month, clock.Year);
}

}  // namespace

bool TakeCount(int& count) {
    // kAlways is never used up; a positive count drops by one per call and gives false once it
    // reaches zero; zero or below always gives false.
    if (count == kAlways) return true;
    if (count <= 0) return false;
    --count;
    return true;
}

TBBInstrument::TBBInstrument(std::uint8_t address) : address_(address) {
    // Both banks start zeroed, so the archive below and any memory read see zeros wherever nothing
    // was written.
    banks_[0].assign(kBankSize, 0);
    banks_[1].assign(kBankSize, 0);
    LoadDefaults();
}

void TBBInstrument::LoadDefaults() {
    SetInt(0x10, kNoIndex, 1234);  // serial number
    SetText(0x11, kNoIndex, "Прибор-имитатор BitBus");
    SetInt(0x12, kNoIndex, 0);
    SetFloat(0x20, kNoIndex, 12.5);
    const double flows[] = {1.5, 2.25, 3, 4.125};
    for (std::uint8_t i = 0; i < 4; ++i) SetFloat(0x21, i, flows[i]);
    SetText(0x30, kNoIndex, "Ok");
    SetInt(0x38, kNoIndex, 5);
    SetInt(0x3B, kNoIndex, 0);
    SetInt(0x40, kNoIndex, 0x1F2E);
    SetInt(0x80, kNoIndex, 0);
    for (std::uint8_t i = 0; i < 4; ++i) {
        SetInt(0x80, i, 0);
        SetInt(0x9F, i, 0);
        SetInt(0xA8, i, 0);
        SetInt(0xAF, i, 0);
        SetFloat(0x9D, i, 0);
    }
    for (std::uint8_t code : {0x87, 0x97, 0xA0, 0xA1, 0xA3, 0xAB, 0xD4, 0xD8})
        SetInt(code, kNoIndex, 0);
    SetInt(0x87, kNoIndex, 10);
    for (std::uint8_t code : {0x88, 0x89, 0x8A, 0x90, 0x92, 0x98, 0x9F}) SetInt(code, kNoIndex, 0);
    SetInt(0xA2, kNoIndex, 5);  // 19200 baud
    SetInt(0xA4, 0, 3);
    SetInt(0xAA, kNoIndex, 1);
    SetInt(0xD5, kNoIndex, 0x31);  // "Реж.Б-3"
    SetFloat(0xD2, kNoIndex, 12.5);
    // The archive: records of 16 bytes from the start of the second bank: number, day,
    // month, year, hour, 0, volume in litres (4 bytes, high first), then zeros.
    for (std::size_t i = 0; i < kArchiveRecords; ++i) {
        // Example: record 0 sits at offset 0 with number 1, day 1, hour 0 and 1000 litres written
        // as 00 00 03 E8; record 1 starts at kArchiveRecord with number 2, day 2, hour 1 and 2000
        // litres.
        std::uint8_t* record = banks_[1].data() + i * kArchiveRecord;
        std::uint32_t litres = 1000 * static_cast<std::uint32_t>(i + 1);
        record[0] = static_cast<std::uint8_t>(i + 1);
        record[1] = static_cast<std::uint8_t>(1 + i % 28);
        record[2] = 3;
        record[3] = 9;
        record[4] = static_cast<std::uint8_t>(i % 24);
        for (int b = 0; b < 4; ++b)
            record[6 + b] = static_cast<std::uint8_t>(litres >> (24 - 8 * b));
    }
}

void TBBInstrument::SetInt(std::uint8_t code, std::uint8_t index, std::int64_t value) {
    // Assignment replaces any earlier value, whatever its kind.
    params_[Key(code, index)] = TParam{TParamKind::Int, value, 0, {}};
}

void TBBInstrument::SetFloat(std::uint8_t code, std::uint8_t index, double value) {
    params_[Key(code, index)] = TParam{TParamKind::Float, 0, value, {}};
}

void TBBInstrument::SetText(std::uint8_t code, std::uint8_t index, std::string utf8) {
    params_[Key(code, index)] = TParam{TParamKind::Text, 0, 0, std::move(utf8)};
}

const TParam* TBBInstrument::Find(std::uint8_t code, std::uint8_t index) const {
    auto it = params_.find(Key(code, index));
    // A null result means no parameter exists under that code and index; callers answer "Не
    // понимаю такое ..." then.
    return it == params_.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t>& TBBInstrument::Bank(std::uint32_t address) {
    // Any address above 0xFFFF picks the second bank; the low 16 bits give the offset inside it.
    return banks_[address > 0xFFFF ? 1 : 0];
}

const std::vector<std::uint8_t>& TBBInstrument::Bank(std::uint32_t address) const {
    return banks_[address > 0xFFFF ? 1 : 0];
}

bool TBBInstrument::WriteMemory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::size_t start = address & 0xFFFF;
    // Example: address 0x10020 with 16 bytes writes offsets 0x20 to 0x2F of the second bank, if
    // 0x30 does not pass kBankSize; otherwise nothing is written.
    if (start + bytes.size() > kBankSize) return false;
    std::copy(bytes.begin(), bytes.end(), Bank(address).begin() + start);
    return true;
}

TBytes TBBInstrument::ReadMemory(std::uint32_t address, std::size_t count) const {
    std::size_t start = address & 0xFFFF;
    // A read past the end is cut at the bank's end rather than refused.
    count = std::min(count, kBankSize - start);
    auto from = Bank(address).begin() + start;
    return TBytes(from, from + count);
}

bool TBBInstrument::TakeCorrupt() {
    return TakeCount(knobs_.Corrupt);
}

std::vector<TAnswer> TBBInstrument::Serve(std::span<const std::uint8_t> frame) {
    // A silent request uses up one silent count and gets no answer at all; the refuse count is
    // only used up when the request was not silenced.
    if (TakeCount(knobs_.Silent)) return {};
    std::vector<TAnswer> answers =
        TakeCount(knobs_.Refuse) ? One(TextPayload(kNotAllowed)) : Answer(frame);
    // Slow is added to any delay the answer already has, such as the init-delay of the second
    // answer to an initialisation.
    for (TAnswer& answer : answers) answer.Delay += knobs_.Slow;
    return answers;
}

std::vector<TAnswer> TBBInstrument::Answer(std::span<const std::uint8_t> frame) {
    const std::size_t length = frame.size();
    // Byte 0 of a frame is its length byte, byte 1 the code and the last byte the checksum, so
    // body holds what lies between; a 4-byte frame has one body byte.
    const std::uint8_t code = frame[1];
    auto body = frame.subspan(2, length - 3);
    // Codes 8 and 9 reach the first bank and 24 and 25 the second.
    if ((code == 8 || code == 24) && length >= 6) return One(MemoryRead(frame));
    if ((code == 9 || code == 25) && length >= 6) return One(MemoryWrite(frame));
    if (code == 0x41 && length == 17) return One(SetClockDigits(frame));
    // A 3-byte frame has no index and uses kNoIndex; a 4-byte frame's only body byte is the index,
    // which for set-by-index codes is the value to store.
    if (length <= 4) {  // a plain frame: read, command, or a value in the index
        std::uint8_t index = length == 4 ? body[0] : kNoIndex;
        if (IsCommand(code)) return Command(code, index);
        if (IsSetByIndex(code) && length == 4) return One(StoreInt(code, kNoIndex, index));
        return One(ReadParam(code, index));
    }
    if (code == 0x80 && length == 5 && body[1] == 0) return One(StoreInt(code, kNoIndex, body[0]));
    // Seven bytes carry an index and a two-byte value, high byte first: body 02 01 F4 00 stores
    // 500 under index 2.
    if (code == 0x80 && length == 7 && body[3] == 0)
        return One(StoreInt(code, body[0], body[1] << 8 | body[2]));
    // Six-byte frames with a zero at the end carry two bytes whose meaning depends on the code.
    if (length == 6 && body[2] == 0) {
        if (IsRawByteCode(code)) {  // code, value, index: the value comes back as a byte
            if (!Find(code, body[1])) return One(TextPayload(kUnknown));
            SetInt(code, body[1], body[0]);
            // The answer is the raw value byte and a zero rather than text.
            return One({body[0], 0});
        }
        if (code == 0xAF) {  // code, index, value: index and value come back as bytes
            if (!Find(code, body[0])) return One(TextPayload(kUnknown));
            SetInt(code, body[0], body[1]);
            return One({body[0], body[1], 0});
        }
        if (code == 0x9F || code == 0xA8) return One(StoreInt(code, body[0], body[1]));
        if (code == 0x9D) return One(ReadParam(code, body[0]));  // no value travels
    }
    // Any frame of five or more bytes whose body ends in zero is taken as a text write; the zero
    // is not part of the text.
    if (length >= 5 && body.back() == 0) return One(WriteText(code, body.first(body.size() - 1)));
    return One(TextPayload(kUnknown));
}

std::vector<TAnswer> TBBInstrument::Command(std::uint8_t code, std::uint8_t index) const {
    switch (code) {
        case 0x00:
            return One(TextPayload("Сброс Watch Dog"));
        case 0x45:
        case 0x54: {
            // Index 1 only reports the end; index 0 also adds a second answer due after InitDelay;
            // any other index gets only "Инициализация...".
            if (index == 1) return One(TextPayload(kInitialized));
            std::vector<TAnswer> answers = One(TextPayload(kInitializing));
            // The end of an initialisation: from address 0 for 'E', from its own for 'T'.
            if (index == 0)
                answers.push_back(
                    TAnswer{TextPayload(kInitialized), code == 0x45, knobs_.InitDelay});
            return answers;
        }
        default:
            // Command is called only for IsCommand codes, so this covers 0xC5 and 0xC6.
            return One(TextPayload("Калибровка канала 1..."));
    }
}

TBytes TBBInstrument::ReadParam(std::uint8_t code, std::uint8_t index) const {
    // Date and time come from the clock, not from the parameter table.
    if (code == 0x42 && index == 0) return TextPayload(DateText(clock_));
    if (code == 0x43 && index == 0)
        return TextPayload(TwoDigits(clock_.Hour, ':', clock_.Minute, clock_.Second));
    const TParam* param = Find(code, index);
    if (!param) return TextPayload(kUnknown);
    switch (param->Kind) {
        case TParamKind::Int:
            // 0xA4 answers with its low byte raw and a zero, not as text.
            if (code == 0xA4) return {static_cast<std::uint8_t>(param->Int), 0};
            return TextPayload(IntDisplayText(code, param->Int));
        case TParamKind::Float:
            return TextPayload(FloatText(param->Float));
        case TParamKind::Text:
            return TextPayload(param->Text);
    }
    return TextPayload(kUnknown);
}

TBytes TBBInstrument::StoreInt(std::uint8_t code, std::uint8_t index, std::int64_t value) {
    const TParam* param = Find(code, index);
    if (!param) return TextPayload(kUnknown);
    // A parameter of another kind is refused; a stored value is echoed as decimal text.
    if (param->Kind != TParamKind::Int) return TextPayload(kNotAllowed);
    SetInt(code, index, value);
    return TextPayload(std::to_string(value));
}

TBytes TBBInstrument::WriteText(std::uint8_t code, std::span<const std::uint8_t> body) {
    std::uint8_t index = kNoIndex;
    // With an entry under kNoIndex, the whole body is the text; otherwise the first byte must name
    // an existing index, and it is removed from the text.
    if (!Find(code, kNoIndex)) {  // the first byte is the index
        if (body.empty() || !Find(code, body[0])) return TextPayload(kUnknown);
        index = body[0];
        body = body.subspan(1);
    }
    // Texts come from the master in its own code page (Windows-1251).
    std::string text =
        Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    // Both cases above checked the entry, so Find cannot return null here.
    switch (Find(code, index)->Kind) {
        case TParamKind::Int: {
            auto value = ReadIntText(text);
            if (!value) return TextPayload(kNotAllowed);
            // Integers go through StoreInt, which checks the kind again and echoes the value.
            return StoreInt(code, index, *value);
        }
        case TParamKind::Float: {
            auto value = ReadFloatText(text);
            if (!value) return TextPayload(kNotAllowed);
            SetFloat(code, index, *value);
            return TextPayload(FloatText(*value));
        }
        case TParamKind::Text:
            SetText(code, index, text);
            return TextPayload(text);
    }
    return TextPayload(kUnknown);
}

TBytes TBBInstrument::MemoryRead(std::span<const std::uint8_t> frame) const {
    // L, op, address high, low, n blanks, 0, cs.
    std::uint32_t address = (frame[1] == 24 ? 0x10000u : 0u) | frame[2] << 8 | frame[3];
    // Six bytes of the frame are not blanks, so an 8-byte frame asks for 2 bytes; the answer
    // echoes the address bytes, then the data and a zero.
    std::size_t count = frame.size() - 6;
    // A read that runs past the bank is refused here rather than cut short.
    if ((address & 0xFFFF) + count > kBankSize) return TextPayload(kNotAllowed);
    TBytes payload{frame[2], frame[3]};
    TBytes data = ReadMemory(address, count);
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(0);
    return payload;
}

TBytes TBBInstrument::MemoryWrite(std::span<const std::uint8_t> frame) {
    // L, op, address high, low, n bytes, 0, cs: the length byte counts the bytes sent.
    std::uint32_t address = (frame[1] == 25 ? 0x10000u : 0u) | frame[2] << 8 | frame[3];
    // Example: a 9-byte frame carries 3 data bytes, at offsets 4 to 6.
    auto data = frame.subspan(4, frame.size() - 6);
    if (!WriteMemory(address, data)) return TextPayload(kNotAllowed);
    TBytes payload{frame[2], frame[3]};
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(0);
    return payload;
}

TBytes TBBInstrument::SetClockDigits(std::span<const std::uint8_t> frame) {
    // Twelve digits, units first: seconds, minutes, hours, day, month, year.
    int field[6];
    for (int i = 0; i < 6; ++i) {
        // Example: the units byte 5 and the tens byte 4 give 45.
        std::uint8_t units = frame[2 + 2 * i], tens = frame[3 + 2 * i];
        if (units > 9 || tens > 9) return TextPayload(kNotAllowed);
        field[i] = tens * 10 + units;
    }
    TClockFace clock{field[3], field[4], field[5], field[2], field[1], field[0]};
    // A digit pair can only give 0 to 99; the day is checked against 1 to 31 whatever the month.
    if (clock.Second > 59 || clock.Minute > 59 || clock.Hour > 23 || clock.Day < 1 ||
        clock.Day > 31 || clock.Month < 1 || clock.Month > 12)
        return TextPayload(kNotAllowed);
    clock_ = clock;
    // The new date is echoed back as DD.MM.YY.
    return TextPayload(DateText(clock_));
}

}  // namespace trelon::bbsim
