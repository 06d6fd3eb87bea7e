// TXlsxWorkbook: a workbook in the Office Open XML format (a template or a workbook) read
// from its bytes, whose defined names take values, written back as a workbook (.xlsx). No
// I/O: bytes in, bytes out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trelon::wizard::xlsx {

// A cell's new content: nothing (the cell is emptied, its style kept), a number, a text.
// A non-finite number empties the cell as well, and so does a text that is empty once the
// characters a workbook cannot hold are left out.
using TCellValue = std::variant<std::monostate, double, long long, std::string>;

class TXlsxWorkbook {
  public:
    TXlsxWorkbook();
    ~TXlsxWorkbook();
    TXlsxWorkbook(TXlsxWorkbook&&) noexcept;
    TXlsxWorkbook& operator=(TXlsxWorkbook&&) noexcept;

    // Reads a template or workbook; false with the reason when the bytes are not one.
    bool Load(std::string_view bytes, std::string& error);
    // Whether every name the report macros write is defined with the number of cells its
    // macro writes; otherwise false with an error that names the first one missing or
    // of the wrong size.
    bool CheckNames(bool withCurrent, std::string& error) const;
    // Whether the workbook defines the name at all (an optional name may be missing).
    bool Defines(std::string_view definedName) const;
    // Writes the values into the cells of the defined name, in the name's order (area by
    // area, row by row); false with the reason when the name is missing or spans another
    // number of cells than values.size().
    bool Write(std::string_view definedName, const std::vector<TCellValue>& values,
               std::string& error);
    // The workbook as .xlsx bytes; false with the reason when it cannot be written.
    bool Save(std::string& bytes, std::string& error) const;

  private:
    struct TData;
    static bool LoadInto(TData& data, std::string_view bytes, std::string& error);
    std::unique_ptr<TData> data_;
};

}  // namespace trelon::wizard::xlsx
