/*
 * Builds small spreadsheet packages in memory for the tests, zips them with libzip and reads saved
 * zips back part by part. A TPackage is an ordered list of part name and bytes pairs: Workbook
 * fills it from a TWorkbookSpec, tests edit it with Set and Remove, and Bytes writes the parts
 * into an archive in list order. Unzipped and PartOf open any byte string as a zip to inspect
 * results. Filled joins both ends by running the package through TXlsxWorkbook as Load, one Write
 * per entry, then Save.
 */
#include "package_fixture.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>

namespace trelon::wizard::xlsx::test {

namespace {

// Prepended to every generated XML part.
const char* kHeader = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Overrides both worksheet parts whatever DataTarget says, so the relative and the absolute target
// forms in the tests both resolve to a declared part.
std::string ContentTypes(const TWorkbookSpec& spec) {
    std::string xml =
        std::string(kHeader) +
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType=")" +
        spec.MainType + R"("/>)";
    const char* sheetType =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    for (const char* part : {"/xl/worksheets/data.xml", "/xl/worksheets/sheet1.xml"})
        xml += std::string(R"(<Override PartName=")") + part + R"(" ContentType=")" + sheetType +
               R"("/>)";
    // Added under the same flag as the calcChain relationship and part, so a package built with
    // WithCalcChain has all three.
    if (spec.CalcChain)
        xml +=
            R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)";
    return xml + "</Types>";
}

// rId7 points at sheet1.xml and rId3 at the data sheet, the reverse of their order in
// workbook.xml, so a reader that maps sheets by position instead of by r:id lands on the wrong
// part.
std::string WorkbookRels(const TWorkbookSpec& spec) {
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string xml =
        std::string(kHeader) +
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
        R"(<Relationship Id="rId7" Type=")" + type +
        R"(worksheet" Target="worksheets/sheet1.xml"/>)" + R"(<Relationship Id="rId3" Type=")" +
        type + R"(worksheet" Target=")" + spec.DataTarget + R"("/>)";
    if (spec.CalcChain)
        xml +=
            R"(<Relationship Id="rId9" Type=")" + type + R"(calcChain" Target="calcChain.xml"/>)";
    return xml + "</Relationships>";
}

// rows is inserted as raw XML inside sheetData, so the caller escapes it.
std::string Sheet(const std::string& rows) {
    return std::string(kHeader) + R"(<worksheet xmlns=")" + kMain + R"("><sheetData>)" + rows +
           "</sheetData></worksheet>";
}

}  // namespace

// Replacing in place keeps a part's position, and Bytes writes parts in list order, which is why
// [Content_Types].xml set first stays the first entry.
void TPackage::Set(const std::string& name, const std::string& bytes) {
    for (auto& [partName, partBytes] : Parts)
        if (partName == name) return void(partBytes = bytes);
    Parts.emplace_back(name, bytes);
}

// Removes every part with that exact name; an absent name leaves the list as it was.
void TPackage::Remove(const std::string& name) {
    std::erase_if(Parts, [&](const auto& part) { return part.first == name; });
}

std::string TPackage::Bytes() const {
    // An empty growable buffer; ZIP_TRUNCATE starts the archive with no entries.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    zip_t* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (!archive) throw std::runtime_error("zip");
    // zip_close releases its source, so keeping one reference leaves the written buffer readable
    // after the close.
    zip_source_keep(target);
    // zip_source_buffer with freep 0 does not copy, so the part strings must stay alive until
    // zip_close, which Parts guarantees while this const method runs.
    for (const auto& [name, bytes] : Parts)
        zip_file_add(archive, name.c_str(),
                     zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_ENC_UTF_8);
    if (zip_close(archive) != 0) throw std::runtime_error("zip");
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    // The stat of the closed buffer gives the finished archive's length, and the string is sized
    // from it before the single read.
    std::string bytes(stat.size, '\0');
    zip_source_open(target);
    zip_source_read(target, bytes.data(), stat.size);
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

// Sheet "Other" has sheetId 1 and rId7; the data sheet comes second in sheets, so a localSheetId
// of 1 refers to it. Sheet1 gets a fixed B2 of 7, and the data sheet gets spec.DataRows.
TPackage Workbook(const TWorkbookSpec& spec) {
    TPackage package;
    package.Set("[Content_Types].xml", ContentTypes(spec));
    package.Set(
        "_rels/.rels",
        std::string(kHeader) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
            "</Relationships>");
    package.Set(
        "xl/workbook.xml",
        std::string(kHeader) + R"(<workbook xmlns=")" + kMain + R"(" xmlns:r=")" + kRelNs +
            R"("><sheets><sheet name="Other" sheetId="1" r:id="rId7"/>)"
            R"(<sheet name="Данные '1'" sheetId="2" r:id="rId3"/></sheets>)" +
            (spec.DefinedNames.empty() ? ""
                                       : "<definedNames>" + spec.DefinedNames + "</definedNames>") +
            spec.CalcPr + "</workbook>");
    package.Set("xl/_rels/workbook.xml.rels", WorkbookRels(spec));
    package.Set("xl/worksheets/sheet1.xml", Sheet(R"(<row r="2"><c r="B2"><v>7</v></c></row>)"));
    package.Set("xl/worksheets/data.xml", Sheet(spec.DataRows));
    if (spec.CalcChain)
        package.Set("xl/calcChain.xml", std::string(kHeader) + R"(<calcChain xmlns=")" + kMain +
                                            R"("><c r="A1" i="2"/></calcChain>)");
    return package;
}

// Entries come back in archive order with their stored names, and the result is empty when the
// bytes do not open as a zip.
std::vector<std::pair<std::string, std::string>> Unzipped(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> parts;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    // On a failed open the archive never took the source, so it is freed here; on success
    // zip_discard below frees it.
    if (!archive) {
        zip_source_free(source);
        return parts;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        // stat.size is the uncompressed size, so the string holds the whole entry after one
        // zip_fread.
        zip_stat_index(archive, index, 0, &stat);
        std::string part(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        zip_fread(file, part.data(), stat.size);
        zip_fclose(file);
        parts.emplace_back(stat.name, std::move(part));
    }
    zip_discard(archive);
    return parts;
}

// The name must match exactly, including case. A missing part and an empty part both return an
// empty string, and each call unzips the archive again.
std::string PartOf(const std::string& bytes, const std::string& name) {
    for (const auto& [partName, part] : Unzipped(bytes))
        if (partName == name) return part;
    return {};
}

}  // namespace trelon::wizard::xlsx::test

#include <gtest/gtest.h>

namespace trelon::wizard::xlsx::test {

std::string Filled(const TPackage& package, const TWrites& writes) {
    TXlsxWorkbook workbook;
    std::string error;
    std::string bytes;
    // ASSERT macros cannot be used in a function that returns a value, so the comma operator
    // records a nonfatal failure with the error text and still returns empty bytes.
    if (!workbook.Load(package.Bytes(), error)) return ADD_FAILURE() << error, "";
    for (const auto& [name, values] : writes)
        if (!workbook.Write(name, values, error)) return ADD_FAILURE() << error, "";
    if (!workbook.Save(bytes, error)) return ADD_FAILURE() << error, "";
    return bytes;
}

}  // namespace trelon::wizard::xlsx::test
