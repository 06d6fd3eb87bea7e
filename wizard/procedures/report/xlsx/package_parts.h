// The bookkeeping parts of a package: relationships (which part a relationship points to),
// content types, and the edits that turn a filled template into a workbook.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace trelon::wizard::xlsx {

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
inline constexpr std::string_view kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

// Part names compare without regard to ASCII case.
bool SamePartName(std::string_view a, std::string_view b);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
std::string RelsPartOf(std::string_view part);
// The part a relationship of source points to: target relative to source's folder, or
// absolute ("/xl/...").
std::string ResolveTarget(std::string_view source, std::string_view target);

struct TRelationship {
    std::string Id;
    std::string Type;
    std::string Part;  // resolved; empty for an external target
};
std::vector<TRelationship> Relationships(const pugi::xml_document& rels, std::string_view source);
// Removes the relationships whose type ends with typeEnd; returns the parts they named.
std::vector<std::string> RemoveRelationships(pugi::xml_document& rels, std::string_view source,
                                             std::string_view typeEnd);

void RemoveOverride(pugi::xml_document& types, std::string_view part);
void SetOverride(pugi::xml_document& types, std::string_view part, std::string_view type);
// Sets <calcPr fullCalcOnLoad="1"/>, adding it in its place among the workbook's elements.
void SetFullCalcOnLoad(pugi::xml_document& workbook);

}  // namespace trelon::wizard::xlsx
