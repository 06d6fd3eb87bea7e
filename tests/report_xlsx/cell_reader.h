// A cell of a saved worksheet as the tests look at it.
#pragma once

#include <string>
#include <vector>

namespace trelon::wizard::xlsx::test {

struct TSeenCell {
    bool Exists = false;
    std::string Type;   // the t attribute
    std::string Style;  // the s attribute
    std::string Value;  // <v>
    std::string Text;   // <is><t>
    bool Formula = false;
};

TSeenCell CellOf(const std::string& sheetXml, const std::string& ref);
// The r attributes of the rows and of each row's cells, in document order ("2:A2,C2").
std::vector<std::string> Layout(const std::string& sheetXml);

}  // namespace trelon::wizard::xlsx::test
