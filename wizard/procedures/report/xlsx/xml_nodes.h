// pugixml helpers for the package's XML parts: elements and attributes found by their local
// name whatever namespace prefix the writer chose, parsing that keeps whitespace-only text
// and writing that adds no indentation.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace trelon::wizard::xlsx {

std::string_view LocalName(std::string_view qualified);
bool IsElement(const pugi::xml_node& node, std::string_view local);
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local);
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local);
// The name for a new element under parent, with the parent's prefix ("x:row").
std::string QualifiedLike(const pugi::xml_node& parent, std::string_view local);
// False with "<part>: malformed XML (...)" when the bytes are not XML.
bool ParseXml(std::string_view bytes, std::string_view part, pugi::xml_document& doc,
              std::string& error);
std::string XmlBytes(const pugi::xml_document& doc);

}  // namespace trelon::wizard::xlsx
