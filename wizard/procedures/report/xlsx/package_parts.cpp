/*
 * Edits the bookkeeping XML of a spreadsheet package. It maps parts to their relationships parts
 * and resolves relationship targets to normalized part paths. It adds, updates or removes
 * content-type overrides and sets the workbook's calculation flag. Every function works on an
 * already loaded pugixml document and only changes nodes it finds or creates.
 */
#include "package_parts.h"

#include <algorithm>
#include <array>

#include "xml_nodes.h"

namespace trelon::wizard::xlsx {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// Keeps the trailing slash so the folder can be prefixed directly: "xl/workbook.xml" gives "xl/".
// A name with no slash gives an empty folder.
std::string_view FolderOf(std::string_view part) {
    const size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// "xl/worksheets/../x.xml" -> "xl/x.xml"
std::string Normalized(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // A ".." with nothing to pop is dropped. Empty and "." segments vanish, which also strips
        // a leading slash: "/xl/./a.xml" gives "xl/a.xml".
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string joined;
    for (std::string_view segment : segments) {
        if (!joined.empty()) joined += '/';
        joined += segment;
    }
    return joined;
}

pugi::xml_node OverrideOf(const pugi::xml_document& types, std::string_view part) {
    for (pugi::xml_node node : types.document_element().children()) {
        const std::string_view name = node.attribute("PartName").value();
        // PartName values are absolute ("/xl/workbook.xml"), so the slash is dropped before the
        // case-insensitive comparison. An override without it never matches.
        if (IsElement(node, "Override") && !name.empty() && name.front() == '/' &&
            SamePartName(name.substr(1), part))
            return node;
    }
    return {};
}

}  // namespace

bool SamePartName(std::string_view a, std::string_view b) {
    // ranges::equal also compares lengths, so a mere prefix never matches.
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string RelsPartOf(std::string_view part) {
    const std::string_view folder = FolderOf(part);
    return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

std::string ResolveTarget(std::string_view source, std::string_view target) {
    if (!target.empty() && target.front() == '/') return Normalized(target);
    // Example: source "xl/workbook.xml" with target "../docProps/app.xml" joins to
    // "xl/../docProps/app.xml", normalized to "docProps/app.xml".
    return Normalized(std::string(FolderOf(source)) + std::string(target));
}

std::vector<TRelationship> Relationships(const pugi::xml_document& rels, std::string_view source) {
    std::vector<TRelationship> found;
    for (pugi::xml_node node : rels.document_element().children()) {
        if (!IsElement(node, "Relationship")) continue;
        const bool external = std::string_view(node.attribute("TargetMode").value()) == "External";
        found.push_back({node.attribute("Id").value(), node.attribute("Type").value(),
                         external ? "" : ResolveTarget(source, node.attribute("Target").value())});
    }
    return found;
}

std::vector<std::string> RemoveRelationships(pugi::xml_document& rels, std::string_view source,
                                             std::string_view typeEnd) {
    std::vector<std::string> parts;
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node node : rels.document_element().children()) {
        const std::string_view type = node.attribute("Type").value();
        if (!IsElement(node, "Relationship") || !type.ends_with(typeEnd)) continue;
        parts.push_back(ResolveTarget(source, node.attribute("Target").value()));
        gone.push_back(node);
    }
    // Nodes are removed only after the walk, so the loop never steps from a node already taken out
    // of the tree.
    for (pugi::xml_node node : gone) rels.document_element().remove_child(node);
    return parts;
}

void RemoveOverride(pugi::xml_document& types, std::string_view part) {
    // Repeats until no match is left, so duplicate overrides for one part all go.
    while (pugi::xml_node node = OverrideOf(types, part))
        types.document_element().remove_child(node);
}

void SetOverride(pugi::xml_document& types, std::string_view part, std::string_view type) {
    pugi::xml_node node = OverrideOf(types, part);
    if (!node) {
        pugi::xml_node root = types.document_element();
        // A new override gets its element name from QualifiedLike with the root, and its PartName
        // gets the leading slash that OverrideOf expects.
        node = root.append_child(QualifiedLike(root, "Override").c_str());
        node.append_attribute("PartName") = ("/" + std::string(part)).c_str();
    }
    if (!node.attribute("ContentType")) node.append_attribute("ContentType");
    // An existing override keeps its place; only its content type is replaced.
    node.attribute("ContentType") = std::string(type).c_str();
}

void SetFullCalcOnLoad(pugi::xml_document& workbook) {
    pugi::xml_node root = workbook.document_element();
    pugi::xml_node calcPr = Child(root, "calcPr");
    if (!calcPr) {
        // The elements that follow calcPr in a workbook, in their required order.
        constexpr std::array<std::string_view, 9> kAfter = {
            "oleSize",        "customWorkbookViews", "pivotCaches",
            "smartTagPr",     "smartTagTypes",       "webPublishing",
            "fileRecoveryPr", "webPublishObjects",   "extLst"};
        pugi::xml_node before;
        for (pugi::xml_node node : root.children()) {
            if (node.type() != pugi::node_element) continue;
            // The first element that must follow calcPr marks the insertion point. When none is
            // present, calcPr is appended at the end.
            if (std::ranges::find(kAfter, LocalName(node.name())) != kAfter.end()) {
                before = node;
                break;
            }
        }
        const std::string name = QualifiedLike(root, "calcPr");
        calcPr = before ? root.insert_child_before(name.c_str(), before)
                        : root.append_child(name.c_str());
    }
    if (!calcPr.attribute("fullCalcOnLoad")) calcPr.append_attribute("fullCalcOnLoad");
    // fullCalcOnLoad asks the reading application to recalculate formulas on opening. Other calcPr
    // attributes already present are kept.
    calcPr.attribute("fullCalcOnLoad") = "1";
}

}  // namespace trelon::wizard::xlsx
