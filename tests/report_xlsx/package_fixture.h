// Small workbook packages written with libzip for the tests, and their parts read back:
// the data sheet lives in xl/worksheets/data.xml while xl/worksheets/sheet1.xml belongs to
// another sheet, so a reader that guesses file names writes into the wrong sheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trelon::wizard::xlsx::test {

inline constexpr const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr const char* kSheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

struct TPackage {
    std::vector<std::pair<std::string, std::string>> Parts;

    void Set(const std::string& name, const std::string& bytes);
    void Remove(const std::string& name);
    std::string Bytes() const;
};

struct TWorkbookSpec {
    std::string DefinedNames;  // the <definedName> elements
    std::string DataRows;      // the <row> elements of the data sheet
    std::string MainType = kTemplateType;
    std::string DataTarget = "worksheets/data.xml";
    std::string CalcPr;  // e.g. <calcPr calcId="191029"/>
    bool CalcChain = false;

    TWorkbookSpec& Names(std::string names) { return DefinedNames = std::move(names), *this; }
    TWorkbookSpec& Rows(std::string rows) { return DataRows = std::move(rows), *this; }
    TWorkbookSpec& Type(std::string type) { return MainType = std::move(type), *this; }
    TWorkbookSpec& Target(std::string target) { return DataTarget = std::move(target), *this; }
    TWorkbookSpec& Calc(std::string calcPr) { return CalcPr = std::move(calcPr), *this; }
    TWorkbookSpec& WithCalcChain() { return CalcChain = true, *this; }
};

// Sheets "Данные ''1''" (the data sheet, data.xml) and "Other" (sheet1.xml).
TPackage Workbook(const TWorkbookSpec& spec);

// The parts of a zip, in the archive's order; empty when it is not one.
std::vector<std::pair<std::string, std::string>> Unzipped(const std::string& bytes);
std::string PartOf(const std::string& bytes, const std::string& name);

}  // namespace trelon::wizard::xlsx::test

#include "xlsx_workbook.h"

namespace trelon::wizard::xlsx::test {

using TWrites = std::vector<std::pair<std::string, std::vector<TCellValue>>>;
// The package loaded, the values written, the workbook saved; a failing step fails the test
// and gives empty bytes.
std::string Filled(const TPackage& package, const TWrites& writes);

}  // namespace trelon::wizard::xlsx::test
