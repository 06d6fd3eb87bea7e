/*
 * Writes single values into a worksheet's XML and strips cached formula results. WriteCell first
 * gives every row and cell an explicit position with NumberRows. It then uses FindOrInsert to find
 * or insert the row, then the cell, in position order, clears the cell's old content and sets a
 * number or an inline string. DropFormulaResults works on its own and removes the cached values of
 * formula cells.
 */
#include "sheet_cells.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "cell_text.h"
#include "xml_nodes.h"

namespace trelon::wizard::xlsx {

namespace {

std::uint32_t RowNumber(const pugi::xml_node& row) {
    const std::string_view text = row.attribute("r").value();
    std::uint32_t number = 0;
    // A missing or unreadable r leaves the number at 0.
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Rows and cells may leave out their position (it then follows the one before); give each
// its own so that the ones written can be placed among them.
void NumberRows(pugi::xml_node sheetData) {
    std::uint32_t row = 0;
    for (pugi::xml_node node : sheetData.children()) {
        if (!IsElement(node, "row")) continue;
        if (node.attribute("r"))
            row = RowNumber(node);
        else
            node.prepend_attribute("r") = ++row;
        // Columns restart in each row: a cell without r takes the column after its predecessor, so
        // after C4 it becomes D4.
        std::uint32_t column = 0;
        for (pugi::xml_node cell : node.children()) {
            if (!IsElement(cell, "c")) continue;
            if (cell.attribute("r"))
                column = ColumnOfRef(cell.attribute("r").value());
            else
                cell.prepend_attribute("r") = CellRefText({row, ++column}).c_str();
        }
    }
}

// The element of that local name and position under parent, inserted before the first
// one further on when it is not there yet.
pugi::xml_node FindOrInsert(pugi::xml_node parent, std::string_view local, std::uint32_t at,
                            std::uint32_t (*position)(const pugi::xml_node&),
                            const std::string& r) {
    for (pugi::xml_node node : parent.children()) {
        if (!IsElement(node, local)) continue;
        const std::uint32_t here = position(node);
        if (here == at) return node;
        // Siblings are taken to be in ascending position, so the first one past the target marks
        // where the new element goes.
        if (here > at) {
            pugi::xml_node created =
                parent.insert_child_before(QualifiedLike(parent, local).c_str(), node);
            created.append_attribute("r") = r.c_str();
            return created;
        }
    }
    // After the last of its kind (a row's extLst and the like stay behind it).
    pugi::xml_node last;
    for (pugi::xml_node node : parent.children())
        if (IsElement(node, local)) last = node;
    pugi::xml_node created =
        last ? parent.insert_child_after(QualifiedLike(parent, local).c_str(), last)
             : parent.prepend_child(QualifiedLike(parent, local).c_str());
    created.append_attribute("r") = r.c_str();
    return created;
}

std::uint32_t CellColumn(const pugi::xml_node& cell) {
    return ColumnOfRef(cell.attribute("r").value());
}

void EmptyCell(pugi::xml_node cell) {
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node child : cell.children())
        if (IsElement(child, "f") || IsElement(child, "v") || IsElement(child, "is"))
            gone.push_back(child);
    for (pugi::xml_node child : gone) cell.remove_child(child);
    cell.remove_attribute("t");
    cell.remove_attribute("vm");
    cell.remove_attribute("cm");
}

void SetNumber(pugi::xml_node cell, const std::string& text) {
    // Prepended so v comes before any other children left in the cell.
    cell.prepend_child(QualifiedLike(cell, "v").c_str()).text().set(text.c_str());
}

void SetText(pugi::xml_node cell, const std::string& text) {
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.prepend_child(QualifiedLike(cell, "is").c_str())
                           .append_child(QualifiedLike(cell, "t").c_str());
    // xml:space="preserve" keeps leading and trailing spaces of the text.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.c_str());
}

}  // namespace

bool DropFormulaResults(pugi::xml_document& sheet) {
    bool dropped = false;
    pugi::xml_node sheetData = Child(sheet.document_element(), "sheetData");
    for (pugi::xml_node row : sheetData.children())
        for (pugi::xml_node cell : row.children()) {
            pugi::xml_node value = Child(cell, "v");
            // Only cells holding both a formula and a cached value are touched; plain values stay.
            if (!Child(cell, "f") || !value) continue;
            cell.remove_child(value);
            cell.remove_attribute("t");  // the type of the cached result
            dropped = true;
        }
    return dropped;
}

bool WriteCell(pugi::xml_document& sheet, TCellRef ref, const TCellValue& value,
               std::string& error) {
    pugi::xml_node worksheet = sheet.document_element();
    pugi::xml_node sheetData = Child(worksheet, "sheetData");
    if (!IsElement(worksheet, "worksheet") || !sheetData) return (error = "not a worksheet"), false;
    // Numbering runs on every call so positions are explicit before FindOrInsert compares them.
    NumberRows(sheetData);
    pugi::xml_node row =
        FindOrInsert(sheetData, "row", ref.Row, RowNumber, std::to_string(ref.Row));
    const auto cellsBefore = std::distance(row.children().begin(), row.children().end());
    pugi::xml_node cell = FindOrInsert(row, "c", ref.Column, CellColumn, CellRefText(ref));
    // Comparing child counts before and after shows whether FindOrInsert created the cell; an
    // existing cell leaves spans alone.
    if (std::distance(row.children().begin(), row.children().end()) != cellsBefore)
        row.remove_attribute("spans");  // a hint of the row's columns, now too narrow
    const pugi::xml_node formula = Child(cell, "f");
    // The master of a shared formula carries its group's ref, and the other cells of that group
    // take their formula from it, so writing over it is refused. A cell that only uses a shared
    // formula (no ref) is overwritten.
    if (std::string_view(formula.attribute("t").value()) == "shared" && formula.attribute("ref"))
        return (error = "cell " + CellRefText(ref) + " holds a formula other cells share"), false;
    // Clearing keeps the cell element and its style attribute s, so the new value keeps the
    // template's formatting.
    EmptyCell(cell);
    if (const auto* number = std::get_if<double>(&value)) {
        // NaN and infinities leave the cell empty. So does a text that XmlSafeText reduces to
        // nothing, or a value holding none of these three types.
        if (std::isfinite(*number)) SetNumber(cell, NumberText(*number));
    } else if (const auto* integer = std::get_if<long long>(&value)) {
        SetNumber(cell, NumberText(*integer));
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        const std::string safe = XmlSafeText(*text);
        if (!safe.empty()) SetText(cell, safe);
    }
    return true;
}

}  // namespace trelon::wizard::xlsx
