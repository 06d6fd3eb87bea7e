// The cells a defined name refers to: its text ('Sheet name'!$B$3:$E$3,Sheet!$A$1) read
// as areas of named sheets. Cells run area by area, each area row by row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cell_ref.h"

namespace trelon::wizard::xlsx {

struct TArea {
    std::string Sheet;  // empty when the text names no sheet
    TCellRef First;
    TCellRef Last;
};

// False with the reason when the text is not a union of cell areas of this workbook
// (#REF!, another workbook, several sheets, whole rows or columns, a constant).
bool ParseAreas(std::string_view text, std::vector<TArea>& areas, std::string& error);
std::uint64_t CellCount(const std::vector<TArea>& areas);
std::vector<TCellRef> CellsOf(const TArea& area);

}  // namespace trelon::wizard::xlsx
