/*
 * Finds pugixml elements and attributes by local name, ignoring any namespace prefix, so "x:row"
 * and "row" both match "row". The helpers also parse package XML with the options its parts need
 * and serialize it without added formatting. For Child and Attribute, a miss returns an empty
 * handle, and iterating its children yields nothing.
 */
#include "xml_nodes.h"

namespace trelon::wizard::xlsx {

// "x:row" gives "row"; a name without a colon is returned whole.
std::string_view LocalName(std::string_view qualified) {
    const size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool IsElement(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && LocalName(node.name()) == local;
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node child : parent.children())
        if (IsElement(child, local)) return child;
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute attribute : node.attributes())
        if (LocalName(attribute.name()) == local) return attribute;
    return {};
}

// Parent "x:sheetData" with "row" gives "x:row"; an unprefixed parent gives "row".
std::string QualifiedLike(const pugi::xml_node& parent, std::string_view local) {
    const std::string_view name = parent.name();
    const size_t colon = name.find(':');
    std::string qualified(colon == std::string_view::npos ? "" : name.substr(0, colon + 1));
    return qualified.append(local);
}

bool ParseXml(std::string_view bytes, std::string_view part, pugi::xml_document& doc,
              std::string& error) {
    // parse_declaration keeps the XML declaration in the document so it is written back.
    // parse_ws_pcdata_single keeps whitespace-only text when it is an element's only child, as in
    // <t> </t>.
    const unsigned flags =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), flags);
    if (result) return true;
    error = std::string(part) + ": malformed XML (" + result.description() + " at byte " +
            std::to_string(result.offset) + ")";
    return false;
}

std::string XmlBytes(const pugi::xml_document& doc) {
    struct TWriter : pugi::xml_writer {
        std::string Bytes;
        void write(const void* data, size_t size) override {
            Bytes.append(static_cast<const char*>(data), size);
        }
    } writer;
    // format_raw writes no indentation or line breaks between nodes; the output is UTF-8.
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.Bytes;
}

}  // namespace trelon::wizard::xlsx
