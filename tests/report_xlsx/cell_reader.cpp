/*
 * Reads cells out of saved worksheet XML for the tests, parsing the text again on each call with
 * pugixml. Both functions walk the rows and cells under sheetData in document order. CellOf
 * returns the fields of the first cell whose r attribute matches, or an empty cell when none does.
 * Layout lists each row's r followed by its cells' r values.
 */
#include "cell_reader.h"

#include <pugixml.hpp>

namespace trelon::wizard::xlsx::test {

namespace {

pugi::xml_node SheetData(pugi::xml_document& doc, const std::string& sheetXml) {
    // parse_ws_pcdata_single keeps a text that is whitespace only, so an inline text of spaces is
    // read rather than dropped. The load result is not checked: XML that fails to parse gives an
    // empty node, and then no cells.
    doc.load_string(sheetXml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    return doc.child("worksheet").child("sheetData");
}

}  // namespace

TSeenCell CellOf(const std::string& sheetXml, const std::string& ref) {
    pugi::xml_document doc;
    for (pugi::xml_node row : SheetData(doc, sheetXml).children("row"))
        for (pugi::xml_node cell : row.children("c")) {
            // Only a cell that carries an r attribute can match; a cell without one is never
            // found.
            if (ref != cell.attribute("r").value()) continue;
            return {true,
                    cell.attribute("t").value(),
                    cell.attribute("s").value(),
                    cell.child("v").text().get(),
                    cell.child("is").child("t").text().get(),
                    static_cast<bool>(cell.child("f"))};
        }
    // A default cell, with Exists false.
    return {};
}

std::vector<std::string> Layout(const std::string& sheetXml) {
    pugi::xml_document doc;
    std::vector<std::string> rows;
    for (pugi::xml_node row : SheetData(doc, sheetXml).children("row")) {
        std::string line = std::string(row.attribute("r").value()) + ":";
        for (pugi::xml_node cell : row.children("c"))
            line += std::string(line.back() == ':' ? "" : ",") + cell.attribute("r").value();
        rows.push_back(line);
    }
    return rows;
}

}  // namespace trelon::wizard::xlsx::test
