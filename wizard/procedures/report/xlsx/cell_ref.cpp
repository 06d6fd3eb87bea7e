/*
 * Converts between A1 cell text and 1-based row/column numbers: parsing takes an optional '$'
 * before the letters and before the digits, letters in either case, and refuses anything outside
 * the sheet bounds. Writing gives upper-case text without '$'.
 */
#include "cell_ref.h"

namespace trelon::wizard::xlsx {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<TCellRef> ParseCellRef(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && text[at] == '$') ++at;
    std::uint32_t column = 0;
    size_t letters = 0;
    for (; at < text.size() && IsLetter(text[at]); ++at, ++letters) {
        if (letters == 3) return std::nullopt;
        // Bijective base 26 with A = 1: "AB" gives 1*26 + 2 = 28. OR-ing with 0x20 lowercases an
        // ASCII letter, and a fourth letter is refused above since ZZZ already exceeds 16384.
        column = column * 26 + static_cast<std::uint32_t>((text[at] | 0x20) - 'a' + 1);
    }
    if (at < text.size() && text[at] == '$') ++at;
    std::uint32_t row = 0;
    size_t digits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
        if (digits == 7) return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(text[at] - '0');
    }
    if (at != text.size() || letters == 0 || digits == 0) return std::nullopt;
    if (row < 1 || row > kMaxRow || column > kMaxColumn) return std::nullopt;
    return TCellRef{row, column};
}

std::string CellRefText(TCellRef cell) {
    std::string letters;
    // Inverse of the parse: 28 gives (27 % 26) -> 'B', then column (27 / 26) = 1 gives 'A', so
    // "AB". A column of 0 yields no letters.
    for (std::uint32_t column = cell.Column; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(cell.Row);
}

std::uint32_t ColumnOfRef(std::string_view text) {
    std::uint32_t column = 0;
    for (char c : text) {
        // Stops at the first non-letter, so "AB12" reads only "AB". Once past 16384 no further
        // letter is added.
        if (!IsLetter(c) || column > kMaxColumn) break;
        column = column * 26 + static_cast<std::uint32_t>((c | 0x20) - 'a' + 1);
    }
    return column;
}

}  // namespace trelon::wizard::xlsx
