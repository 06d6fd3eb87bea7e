// Writing one cell of a worksheet's XML: the row and the cell are found or created in
// order, the cell keeps its style and loses its formula and old value.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "cell_ref.h"
#include "xlsx_workbook.h"

namespace trelon::wizard::xlsx {

// False with the reason when the document is not a worksheet.
bool WriteCell(pugi::xml_document& sheet, TCellRef cell, const TCellValue& value,
               std::string& error);

// Drops the cached results of the worksheet's formulas, so that every reader computes them
// from the values written (LibreOffice shows a cached result as it stands). True when there
// was one.
bool DropFormulaResults(pugi::xml_document& sheet);

}  // namespace trelon::wizard::xlsx
