/*
 * Turns client arguments into the byte arrays and texts that requests carry, checking each one and
 * raising EBBRequestError with a reason rather than returning a partial value. Archive bodies are
 * sized by ArchiveRecordSize, which sums FieldSize over the type codes in DataType.
 */
#include "bb_call_values.h"

#include "codepage.h"

namespace trelon {

namespace {

// Accepts every integer variant type, so array elements and DataType codes may come in any integer
// width.
bool IsIntegerType(uint16_t type) {
    switch (type) {
        case vtSmallint:
        case vtInteger:
        case vtShortInt:
        case vtByte:
        case vtWord:
        case vtLongWord:
        case vtInt64:
        case vtUInt64:
            return true;
        default:
            return false;
    }
}

TVariant Byte(int v) {
    return TVariant::OfInt(vtByte, v);
}

// Unknown codes count as 1 byte rather than failing, so any integer code yields a size.
int FieldSize(int64_t code) {
    switch (code) {
        case vtSmallint:
        case vtWord:
            return 2;
        case vtInteger:
        case vtSingle:
        case vtLongWord:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

TVariant ByteArrayValue(const TVariant& value) {
    if (!value.IsArray()) throw EBBRequestError("the value is not an array of bytes");
    if (value.Dims() != 1) throw EBBRequestError("the array is not one-dimensional");
    std::vector<TVariant> bytes;
    bytes.reserve(value.Size());
    for (const TVariant& item : value.Items()) {
        // The range is checked on RawInt, so a byte-valued element of a wider type such as Int64
        // is accepted and narrowed; 256 or -1 raise.
        if (!IsIntegerType(item.Type()) || item.RawInt() < 0 || item.RawInt() > 255)
            throw EBBRequestError("an array element is not a byte: " + item.Debug());
        bytes.push_back(Byte(int(item.RawInt())));
    }
    return TVariant::Array(vtByte, std::move(bytes));
}

std::string LineText(const std::string& utf8) {
    // A round trip through Windows-1251 changes any character that has no byte there, so any
    // difference means loss.
    if (Cp1251ToUtf8(Utf8ToCp1251(utf8)) != utf8)
        throw EBBRequestError("the text has characters that Windows-1251 lacks");
    return utf8;
}

TVariant InitBody() {
    return TVariant::Array(vtByte, {Byte(0x45), Byte(0x00)});
}

int ArchiveRecordSize(const TVariant& dataType) {
    // A single integer counts as one type code, not as an array.
    if (IsIntegerType(dataType.Type())) return FieldSize(dataType.RawInt());
    // A multi-dimensional array, or one of non-integers, falls back to a single Word field of 2
    // bytes.
    if (!dataType.IsArray() || dataType.Dims() != 1 || !IsIntegerType(dataType.ElemType()))
        return FieldSize(vtWord);
    int size = 0;
    // An empty array sums to 0, which ArchiveBody refuses.
    for (const TVariant& code : dataType.Items()) size += FieldSize(code.RawInt());
    return size;
}

TVariant ArchiveBody(int32_t bank, uint32_t address, const TVariant& dataType) {
    const int size = ArchiveRecordSize(dataType);
    if (size == 0) throw EBBRequestError("DataType describes a record of no bytes");
    // Example: bank 1, address 0x1234 and DataType vtInteger (4 bytes) give 24, 0x12, 0x34, four
    // 0x20 bytes, then 0: eight bytes in all.
    std::vector<TVariant> body{Byte(bank != 0 ? 24 : 8), Byte(int((address >> 8) & 0xFF)),
                               Byte(int(address & 0xFF))};
    body.insert(body.end(), size_t(size), Byte(0x20));
    body.push_back(Byte(0));
    return TVariant::Array(vtByte, std::move(body));
}

}  // namespace trelon
