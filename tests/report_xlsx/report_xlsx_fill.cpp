// Fills a template for the tests that read the result with another reader:
//   report_xlsx_fill names current|plain        the names a report writes, "name cells"
//   report_xlsx_fill fill TEMPLATE VALUES OUT [current|plain]
// VALUES has a line per cell, "name<TAB>kind<TAB>value", the cells of a name in order;
// kind n (real), i (integer), s (text, \t \n \\ escaped), e (empty). With a last argument
// the template's names are checked first.
#include <fstream>
#include <iostream>
#include <sstream>

#include "report_macros.h"
#include "xlsx_workbook.h"

using namespace trelon::wizard::xlsx;

namespace {

std::string Unescaped(const std::string& text) {
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            plain += text[at];
            continue;
        }
        const char next = text[++at];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return plain;
}

TCellValue ValueOf(const std::string& kind, const std::string& text) {
    if (kind == "n") return std::stod(text);
    if (kind == "i") return std::stoll(text);
    if (kind == "s") return Unescaped(text);
    return std::monostate{};
}

int Fail(const std::string& error) {
    std::cerr << error << "\n";
    return 1;
}

bool WriteAll(TXlsxWorkbook& workbook, std::istream& lines, std::string& error) {
    std::string name;
    std::vector<TCellValue> values;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string lineName, kind, text;
        std::getline(fields, lineName, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, text);
        if (lineName != name && !name.empty() && !workbook.Write(name, values, error)) return false;
        if (lineName != name) values.clear();
        name = lineName;
        values.push_back(ValueOf(kind, text));
    }
    return name.empty() || workbook.Write(name, values, error);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "names") {
        for (const TRequiredName& required : RequiredNames(args[1] == "current"))
            std::cout << required.Name << " " << required.Cells << "\n";
        return 0;
    }
    if (args.size() < 4 || args[0] != "fill") return Fail("usage: see the source");
    std::ifstream in(args[1], std::ios::binary);
    std::ifstream values(args[2]);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    TXlsxWorkbook workbook;
    std::string error;
    if (!in || !values || !workbook.Load(bytes.str(), error)) return Fail(args[1] + ": " + error);
    if (args.size() > 4 && !workbook.CheckNames(args[4] == "current", error)) return Fail(error);
    std::string saved;
    if (!WriteAll(workbook, values, error) || !workbook.Save(saved, error)) return Fail(error);
    std::ofstream out(args[3], std::ios::binary);
    out << saved;
    return out.flush() ? 0 : Fail(args[3] + ": cannot be written");
}
