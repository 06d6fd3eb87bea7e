// A cell of a worksheet by row and column (from 1) and its A1 text ("B3"; "$B$3" reads too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelon::wizard::xlsx {

inline constexpr std::uint32_t kMaxRow = 1048576;
inline constexpr std::uint32_t kMaxColumn = 16384;

struct TCellRef {
    std::uint32_t Row = 0;
    std::uint32_t Column = 0;
    auto operator<=>(const TCellRef&) const = default;
};

std::optional<TCellRef> ParseCellRef(std::string_view text);
std::string CellRefText(TCellRef cell);
// The column number of a cell reference's letters ("AB12" -> 28), 0 when there are none.
std::uint32_t ColumnOfRef(std::string_view text);

}  // namespace trelon::wizard::xlsx
