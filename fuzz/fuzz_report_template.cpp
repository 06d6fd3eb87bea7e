// The report template reader: any bytes load as a template would, and a template that loads
// takes the report's values, saves, and the saved workbook loads again and saves again.
// Bytes that do not start like a zip are taken as parts ("name\n" then the bytes, each part
// ending in 0x1E) and zipped first, so that the XML inside is reached without fighting the
// zip's checksums.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expect.h"
#include "report_macros.h"
#include "xlsx_workbook.h"
#include "zip_package.h"

using namespace trelon::wizard::xlsx;
using trelon::fuzz::Expect;

namespace {

std::string Package(const std::string& bytes) {
    if (bytes.starts_with("PK")) return bytes;
    std::vector<TPart> parts;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find('\x1e', at), bytes.size());
        const std::string record = bytes.substr(at, end - at);
        const size_t newline = record.find('\n');
        if (newline != std::string::npos && newline > 0)
            parts.push_back({record.substr(0, newline), record.substr(newline + 1)});
        at = end + 1;
    }
    std::string zipped, error;
    WriteZip(parts, zipped, error);
    return zipped;
}

// Values of every kind a report writes, the awkward ones included.
TCellValue ValueFor(int cell) {
    switch (cell % 5) {
        case 0:
            return 0.1 * cell;
        case 1:
            return std::string("\x01 Текст \xFF\r\n ");
        case 2:
            return std::numeric_limits<double>::infinity();
        case 3:
            return static_cast<long long>(cell);
        default:
            return std::monostate{};
    }
}

void WriteReport(TXlsxWorkbook& workbook) {
    std::string error;
    for (bool withCurrent : {true, false}) (void)workbook.CheckNames(withCurrent, error);
    for (const TRequiredName& required : RequiredNames(true)) {
        std::vector<TCellValue> values;
        for (int cell = 0; cell < required.Cells; ++cell) values.push_back(ValueFor(cell));
        (void)workbook.Write(required.Name, values, error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = Package(std::string(reinterpret_cast<const char*>(data), size));
    TXlsxWorkbook workbook;
    std::string error;
    if (!workbook.Load(bytes, error)) {
        Expect(!error.empty(), "a refused template without a reason");
        return 0;
    }
    WriteReport(workbook);
    std::string saved;
    Expect(workbook.Save(saved, error), "a loaded template cannot be saved");
    TXlsxWorkbook again;
    Expect(again.Load(saved, error), "a saved workbook does not load");
    WriteReport(again);
    Expect(again.Save(saved, error), "a saved workbook cannot be saved again");
    return 0;
}
