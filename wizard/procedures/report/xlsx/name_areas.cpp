/*
 * Turns a defined name's formula text into rectangular cell areas, each possibly tied to a sheet,
 * and expands areas into cells. ParseAreas trims the text, then has ReadArea consume one
 * comma-separated area at a time, and ReadArea first has ReadSheet consume any sheet prefix. Each
 * step shortens the shared string_view, so the loop ends when it is empty. CellCount and CellsOf
 * then work on the areas found.
 */
#include "name_areas.h"

#include <algorithm>

namespace trelon::wizard::xlsx {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '=')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Strips one outer pair of parentheses after leading spaces and '=' signs: "=(Sheet1!$A$1)"
    // becomes "Sheet1!$A$1".
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    return text;
}

// Reads a sheet name at the start of text up to its '!', quoted ('It''s') or not.
bool ReadSheet(std::string_view& text, std::string& sheet, std::string& error) {
    if (!text.empty() && text.front() == '\'') {
        size_t at = 1;
        for (;; ++at) {
            if (at >= text.size()) return (error = "has an unclosed quote"), false;
            if (text[at] != '\'') {
                sheet += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == '\'') {
                sheet += '\'';
                ++at;
            } else {
                break;
            }
        }
        text.remove_prefix(at + 1);
        if (text.empty() || text.front() != '!') return (error = "names no cells"), false;
        text.remove_prefix(1);
    } else {
        const size_t bang = text.find('!');
        // No '!' before the first comma means this area has no sheet prefix: the sheet stays empty
        // and nothing is consumed. With no comma find returns npos, so any '!' counts.
        if (bang == std::string_view::npos || bang > text.find(',')) return true;
        sheet = text.substr(0, bang);
        text.remove_prefix(bang + 1);
    }
    if (sheet.empty()) return (error = "names an empty sheet"), false;
    // A leading '[' marks a reference into another workbook, and a ':' in the sheet part marks a
    // range of sheets.
    if (sheet.front() == '[') return (error = "refers to another workbook"), false;
    if (sheet.find(':') != std::string::npos) return (error = "spans several sheets"), false;
    return true;
}

bool ReadArea(std::string_view& text, TArea& area, std::string& error) {
    if (!ReadSheet(text, area.Sheet, error)) return false;
    const size_t comma = text.find(',');
    const std::string_view cells = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t colon = cells.find(':');
    const auto first = ParseCellRef(cells.substr(0, colon));
    // Whole rows or columns ("A:A", "1:1") fail here, since ParseCellRef needs both letters and
    // digits.
    const auto last =
        colon == std::string_view::npos ? first : ParseCellRef(cells.substr(colon + 1));
    if (!first || !last) return (error = "is not a reference to cells"), false;
    // Corners are put in order, so "C5:A1" becomes First {1,1} and Last {5,3}. A single cell gives
    // First == Last.
    area.First = {std::min(first->Row, last->Row), std::min(first->Column, last->Column)};
    area.Last = {std::max(first->Row, last->Row), std::max(first->Column, last->Column)};
    return true;
}

}  // namespace

bool ParseAreas(std::string_view text, std::vector<TArea>& areas, std::string& error) {
    areas.clear();
    // Checked on the raw text before trimming, so #REF! anywhere fails the whole name.
    if (text.find("#REF!") != std::string_view::npos)
        return (error = "refers to #REF! (its cells were deleted)"), false;
    text = Trimmed(text);
    if (text.empty()) return (error = "is empty"), false;
    while (!text.empty()) {
        TArea area;
        if (!ReadArea(text, area, error)) return false;
        areas.push_back(std::move(area));
    }
    return true;
}

std::uint64_t CellCount(const std::vector<TArea>& areas) {
    std::uint64_t count = 0;
    for (const TArea& area : areas)
        count += std::uint64_t{area.Last.Row - area.First.Row + 1} *
                 (area.Last.Column - area.First.Column + 1);
    return count;
}

std::vector<TCellRef> CellsOf(const TArea& area) {
    std::vector<TCellRef> cells;
    for (std::uint32_t row = area.First.Row; row <= area.Last.Row; ++row)
        for (std::uint32_t column = area.First.Column; column <= area.Last.Column; ++column)
            cells.push_back({row, column});
    return cells;
}

}  // namespace trelon::wizard::xlsx
