// Takes the place of the template workbook library while it is not part of the build: no
// template loads, so everything above it builds and its tests that need no workbook run.
#include "report_macros.h"
#include "xlsx_workbook.h"

namespace trelon::wizard::xlsx {

struct TXlsxWorkbook::TData {};

TXlsxWorkbook::TXlsxWorkbook() = default;
TXlsxWorkbook::~TXlsxWorkbook() = default;
TXlsxWorkbook::TXlsxWorkbook(TXlsxWorkbook&&) noexcept = default;
TXlsxWorkbook& TXlsxWorkbook::operator=(TXlsxWorkbook&&) noexcept = default;

bool TXlsxWorkbook::Load(std::string_view, std::string& error) {
    error = "the template workbook library is not built";
    return false;
}
bool TXlsxWorkbook::CheckNames(bool, std::string& error) const {
    error = "the template workbook library is not built";
    return false;
}
bool TXlsxWorkbook::Write(std::string_view, const std::vector<TCellValue>&, std::string& error) {
    error = "the template workbook library is not built";
    return false;
}
bool TXlsxWorkbook::Save(std::string&, std::string& error) const {
    error = "the template workbook library is not built";
    return false;
}

std::span<const TReportMacro> ReportMacros() {
    return {};
}
const TReportMacro* FindReportMacro(std::string_view) {
    return nullptr;
}
std::string DefinedNameOf(const TReportMacro& macro, int) {
    return std::string(macro.Name);
}
std::vector<TRequiredName> RequiredNames(bool) {
    return {};
}

}  // namespace trelon::wizard::xlsx
