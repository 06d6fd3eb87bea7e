/*
 * Holds an Office Open XML package as its zip parts in memory and uses it as a template whose
 * defined names receive values. Load finds the workbook part through the package relationships,
 * then reads its sheet list and defined names. Write resolves a name to areas on sheet parts,
 * parses each touched sheet once into the Written cache, and fills the cells in the name's order.
 * Save works on copies of the loaded XML: it drops the calculation chain, requests a full
 * recalculation on load, and re-serializes each sheet it changed. Every other part keeps its
 * original bytes. Load must succeed before the other calls do anything useful.
 */
#include "xlsx_workbook.h"

#include <algorithm>
#include <map>
#include <optional>

#include "cell_ref.h"
#include "name_areas.h"
#include "package_parts.h"
#include "report_macros.h"
#include "sheet_cells.h"
#include "xml_nodes.h"
#include "zip_package.h"

namespace trelon::wizard::xlsx {

namespace {

constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kCalcChain = "/calcChain";
constexpr std::size_t kMaxSheets = 1000;  // far beyond a protocol; a bound for hostile input

// A sheet element's display name, and the stored name of the part its relationship id leads to.
struct TSheet {
    std::string Name;
    std::string Part;  // empty when its relationship is missing
};

// Text is the reference formula as stored. LocalSheet is the localSheetId, an index into Sheets in
// document order, and is unset for a name that covers the whole workbook.
struct TDefinedName {
    std::string Name;
    std::string Text;
    std::optional<size_t> LocalSheet;
};

// One area of a resolved name, paired with the part of the sheet it lies on.
struct TSheetArea {
    std::string Part;
    TArea Area;
};

bool SameName(std::string_view a, std::string_view b) {
    return SamePartName(a, b);
}

// Used only in error messages; the name goes in as is, so Total becomes "Total".
std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

}  // namespace

// Parts are the zip entries as read and are not changed after load. Workbook is parsed at load and
// only copied afterwards. Written maps a sheet part to the document Write has changed; each entry
// is filled on first use.
struct TXlsxWorkbook::TData {
    std::vector<TPart> Parts;
    std::string WorkbookPart;
    pugi::xml_document Workbook;
    std::vector<TSheet> Sheets;
    std::vector<TDefinedName> Names;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> Written;

    // Linear search by the SamePartName rule. The returned pointer points into Parts, which stays
    // unchanged after load.
    const TPart* Find(std::string_view name) const {
        for (const TPart& part : Parts)
            if (SamePartName(part.Name, name)) return &part;
        return nullptr;
    }

    bool ParsePart(std::string_view name, pugi::xml_document& doc, std::string& error) const {
        const TPart* part = Find(name);
        if (!part) return (error = "no part " + std::string(name)), false;
        // The stored name, not the asked one, goes to ParseXml, so an error message cites the part
        // as the package spells it.
        return ParseXml(part->Bytes, part->Name, doc, error);
    }

    // Takes the root relationship whose type ends in /officeDocument and whose target part exists.
    // Without one, xl/workbook.xml is used if present, and an empty result otherwise. A
    // _rels/.rels that fails to parse is ignored, so the fallback still applies.
    std::string FindWorkbookPart() const {
        pugi::xml_document rels;
        std::string ignored;
        if (Find("_rels/.rels") && ParsePart("_rels/.rels", rels, ignored))
            for (const TRelationship& relationship : Relationships(rels, ""))
                if (relationship.Type.ends_with(kOfficeDocument) && Find(relationship.Part))
                    return Find(relationship.Part)->Name;
        return Find("xl/workbook.xml") ? Find("xl/workbook.xml")->Name : "";
    }

    // The workbook's relationships part is optional; when it is absent, every sheet keeps an empty
    // Part.
    bool ReadSheets(std::string& error) {
        std::vector<TRelationship> relationships;
        const std::string relsPart = RelsPartOf(WorkbookPart);
        if (Find(relsPart)) {
            pugi::xml_document rels;
            if (!ParsePart(relsPart, rels, error)) return false;
            relationships = Relationships(rels, WorkbookPart);
        }
        for (pugi::xml_node node : Child(Workbook.document_element(), "sheets").children()) {
            if (!IsElement(node, "sheet")) continue;
            // Checked before the push, so the 1001st sheet element is the one that fails.
            if (Sheets.size() == kMaxSheets)
                return (error = "more than " + std::to_string(kMaxSheets) + " sheets"), false;
            // A sheet whose id leads to no existing part is still pushed, with an empty Part, so
            // that localSheetId indexes stay aligned with sheet order.
            TSheet sheet{node.attribute("name").value(), {}};
            // The relationship id carries a namespace prefix chosen by the writer, so it is
            // matched by its local name.
            const std::string_view id = Attribute(node, "id").value();
            // The first relationship of that id, as a later duplicate may go when saving.
            for (const TRelationship& relationship : relationships)
                if (relationship.Id == id && Find(relationship.Part)) {
                    sheet.Part = Find(relationship.Part)->Name;
                    break;
                }
            Sheets.push_back(std::move(sheet));
        }
        return true;
    }

    void ReadNames() {
        for (pugi::xml_node node : Child(Workbook.document_element(), "definedNames").children()) {
            if (!IsElement(node, "definedName")) continue;
            // localSheetId is read with as_uint; a name without that attribute stays
            // workbook-wide.
            TDefinedName name{node.attribute("name").value(), node.text().get(), std::nullopt};
            if (pugi::xml_attribute local = node.attribute("localSheetId"))
                name.LocalSheet = local.as_uint();
            Names.push_back(std::move(name));
        }
    }

    // The name defined for the whole workbook, else one defined for a sheet.
    const TDefinedName* FindName(std::string_view name) const {
        // Among matching names, a workbook-wide one replaces any earlier match, so the last
        // workbook-wide match wins. Without one, the first sheet-local match is kept. For example,
        // a local Total followed by a global Total resolves to the global one.
        const TDefinedName* found = nullptr;
        for (const TDefinedName& defined : Names)
            if (SameName(defined.Name, name) && (!found || !defined.LocalSheet)) found = &defined;
        return found;
    }

    // Clears the areas first. Fails when the name is unknown, when its text does not parse, or
    // when any area's sheet is unknown or has no part; areas pushed before that failure remain in
    // the vector.
    bool Resolve(std::string_view name, std::vector<TSheetArea>& areas, std::string& error) const {
        areas.clear();
        const TDefinedName* defined = FindName(name);
        if (!defined) return (error = "the template has no defined name " + Quoted(name)), false;
        std::vector<TArea> parsed;
        std::string reason;
        if (!ParseAreas(defined->Text, parsed, reason))
            return (error = "the defined name " + Quoted(name) + " " + reason), false;
        for (TArea& area : parsed) {
            const TSheet* sheet = SheetOf(area.Sheet, defined->LocalSheet);
            if (!sheet || sheet->Part.empty())
                return (error = "the defined name " + Quoted(name) + " refers to a sheet " +
                                Quoted(area.Sheet) + " the workbook does not hold"),
                       false;
            areas.push_back({sheet->Part, std::move(area)});
        }
        return true;
    }

    const TSheet* SheetOf(std::string_view name, std::optional<size_t> local) const {
        // A reference without a sheet name uses the defined name's local sheet by index. A
        // workbook-wide name with an unqualified reference therefore finds no sheet, and Resolve
        // fails.
        if (name.empty()) return local && *local < Sheets.size() ? &Sheets[*local] : nullptr;
        for (const TSheet& sheet : Sheets)
            if (SameName(sheet.Name, name)) return &sheet;
        return nullptr;
    }

    bool IsSheet(std::string_view part) const {
        return std::ranges::any_of(
            Sheets, [&](const TSheet& sheet) { return SamePartName(sheet.Part, part); });
    }

    // operator[] creates an empty slot. On a parse failure the slot is erased, so Save, which
    // dereferences every entry, never meets a null document, and a later call parses again.
    pugi::xml_document* SheetDocument(const std::string& part, std::string& error) {
        auto& doc = Written[part];
        if (doc) return doc.get();
        auto parsed = std::make_unique<pugi::xml_document>();
        if (!ParsePart(part, *parsed, error)) {
            Written.erase(part);
            return nullptr;
        }
        doc = std::move(parsed);
        return doc.get();
    }
};

// The special members are defaulted here, where TData is complete, as std::unique_ptr of an
// incomplete type requires.
TXlsxWorkbook::TXlsxWorkbook() : data_(std::make_unique<TData>()) {}
TXlsxWorkbook::~TXlsxWorkbook() = default;
TXlsxWorkbook::TXlsxWorkbook(TXlsxWorkbook&&) noexcept = default;
TXlsxWorkbook& TXlsxWorkbook::operator=(TXlsxWorkbook&&) noexcept = default;

// A fresh TData is used for each load. On failure it is replaced again, so WorkbookPart is empty
// and Save reports that no workbook is loaded.
bool TXlsxWorkbook::Load(std::string_view bytes, std::string& error) {
    data_ = std::make_unique<TData>();
    if (LoadInto(*data_, bytes, error)) return true;
    data_ = std::make_unique<TData>();  // nothing half-read stays behind
    return false;
}

// The steps run in order: unzip, require and parse the content types, locate and parse the
// workbook, check its root element, read the sheets, test-parse every sheet, then read the names.
// The content types document here serves only as a validity check.
bool TXlsxWorkbook::LoadInto(TData& data, std::string_view bytes, std::string& error) {
    if (!ReadZip(bytes, data.Parts, error)) return false;
    pugi::xml_document types;
    if (!data.Find(kContentTypesPart))
        return (error = "not a workbook: no " + std::string(kContentTypesPart)), false;
    if (!data.ParsePart(kContentTypesPart, types, error)) return false;
    data.WorkbookPart = data.FindWorkbookPart();
    if (data.WorkbookPart.empty()) return (error = "no workbook part"), false;
    if (!data.ParsePart(data.WorkbookPart, data.Workbook, error)) return false;
    if (!IsElement(data.Workbook.document_element(), "workbook"))
        return (error = data.WorkbookPart + " is not a workbook"), false;
    if (!data.ReadSheets(error)) return false;
    // Every sheet is read once now, so that a broken one fails the template when it loads
    // and not the workbook after every value was written.
    for (const TSheet& sheet : data.Sheets) {
        pugi::xml_document doc;
        // A sheet with an empty or missing part is skipped here rather than failing the load.
        if (data.Find(sheet.Part) && !data.ParsePart(sheet.Part, doc, error)) return false;
    }
    data.ReadNames();
    if (data.Names.empty()) return (error = "the template has no defined names"), false;
    return true;
}

// Stops at the first required name that does not resolve or whose cell count differs from Cells;
// the error names that one.
bool TXlsxWorkbook::CheckNames(bool withCurrent, std::string& error) const {
    for (const TRequiredName& required : RequiredNames(withCurrent)) {
        std::vector<TSheetArea> areas;
        if (!data_->Resolve(required.Name, areas, error)) return false;
        std::vector<TArea> plain;
        for (const TSheetArea& area : areas) plain.push_back(area.Area);
        // Cells is widened to std::uint64_t for the comparison with CellCount.
        if (CellCount(plain) != static_cast<std::uint64_t>(required.Cells)) {
            error = "the defined name " + Quoted(required.Name) + " spans " +
                    std::to_string(CellCount(plain)) + " cells, the report writes " +
                    std::to_string(required.Cells);
            return false;
        }
    }
    return true;
}

bool TXlsxWorkbook::Defines(std::string_view definedName) const {
    return data_->FindName(definedName) != nullptr;
}

// The name, the cell count and the parsing of every touched sheet are all checked before the first
// cell is written. A failure in those checks changes nothing; a WriteCell failure leaves the cells
// before it written in the cached documents.
bool TXlsxWorkbook::Write(std::string_view definedName, const std::vector<TCellValue>& values,
                          std::string& error) {
    std::vector<TSheetArea> areas;
    if (!data_->Resolve(definedName, areas, error)) return false;
    std::vector<TArea> plain;
    for (const TSheetArea& area : areas) plain.push_back(area.Area);
    if (CellCount(plain) != values.size()) {
        error = "the defined name " + Quoted(definedName) + " spans " +
                std::to_string(CellCount(plain)) + " cells, " + std::to_string(values.size()) +
                " values are written";
        return false;
    }
    // Parallel to areas. SheetDocument returns the same document for the same part, so two areas
    // on one sheet edit one document; the pointers stay valid because the map owns the documents
    // through unique_ptr.
    std::vector<pugi::xml_document*> docs;
    for (const TSheetArea& area : areas) {
        docs.push_back(data_->SheetDocument(area.Part, error));
        if (!docs.back()) return false;
    }
    // Runs through values across all areas. For example, areas of 2 and 3 cells take values 0–1,
    // then 2–4.
    size_t next = 0;
    for (size_t i = 0; i < areas.size(); ++i)
        for (TCellRef cell : CellsOf(areas[i].Area))
            if (!WriteCell(*docs[i], cell, values[next++], error)) {
                error = "the defined name " + Quoted(definedName) + ": " + error;
                return false;
            }
    return true;
}

// Const, and it builds everything from copies, so it can be called again and Written is left as it
// was. The content types and workbook relationships are parsed anew on each call.
bool TXlsxWorkbook::Save(std::string& bytes, std::string& error) const {
    const TData& data = *data_;
    if (data.WorkbookPart.empty()) return (error = "no workbook loaded"), false;
    pugi::xml_document types;
    pugi::xml_document rels;
    pugi::xml_document workbook;
    const std::string relsPart = RelsPartOf(data.WorkbookPart);
    if (!data.ParsePart(kContentTypesPart, types, error)) return false;
    if (data.Find(relsPart) && !data.ParsePart(relsPart, rels, error)) return false;
    workbook.reset(data.Workbook);

    // Relationships of the calcChain type are removed from the copied workbook rels.
    // xl/calcChain.xml is added to the removed list even when no relationship names it; each
    // removed part then loses its content-type override.
    std::vector<std::string> removed = RemoveRelationships(rels, data.WorkbookPart, kCalcChain);
    removed.push_back("xl/calcChain.xml");
    for (const std::string& part : removed) RemoveOverride(types, part);
    // The workbook part's override is set to kWorkbookType, whatever content type the loaded
    // package gave it.
    SetOverride(types, data.WorkbookPart, kWorkbookType);
    SetFullCalcOnLoad(workbook);

    // The rebuilt content types part is written first, so the original is skipped in the loop
    // below.
    std::vector<TPart> parts{{std::string(kContentTypesPart), XmlBytes(types)}};
    for (const TPart& part : data.Parts) {
        const auto isRemoved = [&](const std::string& name) {
            return SamePartName(name, part.Name);
        };
        if (SamePartName(part.Name, kContentTypesPart) || std::ranges::any_of(removed, isRemoved))
            continue;
        if (SamePartName(part.Name, data.WorkbookPart))
            parts.push_back({part.Name, XmlBytes(workbook)});
        else if (SamePartName(part.Name, relsPart))
            parts.push_back({part.Name, XmlBytes(rels)});
        else if (data.IsSheet(part.Name)) {
            // Every worksheet loses its formulas' cached results: a formula may read a cell
            // written on another sheet.
            pugi::xml_document sheet;
            // The source is the written document when there is one, else the part parsed afresh.
            // The original bytes are kept unless a cached result was dropped or a cell was
            // written.
            const auto written = data.Written.find(part.Name);
            if (written != data.Written.end())
                sheet.reset(*written->second);
            else if (!data.ParsePart(part.Name, sheet, error))
                return false;
            const bool dropped = DropFormulaResults(sheet);
            parts.push_back(dropped || written != data.Written.end()
                                ? TPart{part.Name, XmlBytes(sheet)}
                                : part);
        } else
            parts.push_back(part);
    }
    // Parts go to the zip in this order: content types, then the rest in their original order.
    return WriteZip(parts, bytes, error);
}

}  // namespace trelon::wizard::xlsx
