// What saving does to the package around the cells: a workbook's content type, no stale
// calculation chain, recalculation on open, everything else as it was.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "package_fixture.h"

namespace trelon::wizard::xlsx::test {
namespace {

// The quoted sheet name doubles each apostrophe inside it. V names the data sheet's B2, the cell
// Saved writes 1.0 into.
const std::string kNames = "<definedName name=\"V\">'Данные ''1'''!$B$2</definedName>";

// Every spec gets the same defined name, so each save in this file writes one value and passes
// through the same path.
std::string Saved(const TWorkbookSpec& spec) {
    TWorkbookSpec named = spec;
    named.DefinedNames = kNames;
    return Filled(Workbook(named), {{"V", {1.0}}});
}

// The parse result is not checked: on empty or malformed text the root is a null node, so later
// lookups return empty values and the expectations fail instead of crashing.
pugi::xml_node Root(pugi::xml_document& doc, const std::string& xml) {
    doc.load_string(xml.c_str());
    return doc.document_element();
}

// Returns empty when no Override names /xl/workbook.xml.
std::string MainType(const std::string& saved) {
    pugi::xml_document doc;
    for (pugi::xml_node node : Root(doc, PartOf(saved, "[Content_Types].xml")).children("Override"))
        if (std::string(node.attribute("PartName").value()) == "/xl/workbook.xml")
            return node.attribute("ContentType").value();
    return "";
}

TEST(XlsxPackageSave, TheWorkbookPartBecomesAWorkbookWhateverItWas) {
    // Template, sheet and both macro-enabled main types must all come out as the plain sheet type.
    for (const std::string& type :
         {std::string(kTemplateType), std::string(kSheetType),
          std::string("application/vnd.ms-excel.template.macroEnabled.main+xml"),
          std::string("application/vnd.ms-excel.sheet.macroEnabled.main+xml")})
        EXPECT_EQ(MainType(Saved(TWorkbookSpec().Type(type))), kSheetType) << type;
}

// Part names compare without case: a relationships part spelt otherwise is still the one.
TEST(XlsxPackageSave, CalculationChainGoesWithItsRelationshipAndContentType) {
    // The second spelling differs only in case, and the part is renamed before saving to check
    // that the saver finds it.
    for (const std::string rels : {"xl/_rels/workbook.xml.rels", "XL/_rels/Workbook.xml.rels"}) {
        TPackage package = Workbook(TWorkbookSpec().Names(kNames).WithCalcChain());
        for (auto& part : package.Parts)
            if (part.first == "xl/_rels/workbook.xml.rels") part.first = rels;
        const std::string saved = Filled(package, {{"V", {1.0}}});
        // No calcChain part may remain, and no remaining part may mention it, which covers the
        // content-type Override and the relationship.
        for (const auto& [name, bytes] : Unzipped(saved)) {
            EXPECT_NE(name, "xl/calcChain.xml");
            EXPECT_EQ(bytes.find("calcChain"), std::string::npos) << rels << " " << name;
        }
        // The renamed relationships part keeps its spelling and still carries the data sheet's
        // relationship.
        EXPECT_NE(PartOf(saved, rels).find("worksheets/data.xml"), std::string::npos) << rels;
    }
}

// calcPr belongs after definedNames and before extLst and the like.
TEST(XlsxPackageSave, FormulasAreRecalculatedOnOpen) {
    // Each case pairs the calcPr input with the calcId expected after saving. "" has no calcPr, so
    // one is created with no calcId. "<extLst/>" requires the new calcPr to go in front of it.
    // "191029" keeps its calcId. In the last case fullCalcOnLoad="0" must become "1" while calcId
    // 5 and the following oleSize stay.
    const struct {
        std::string CalcPr;
        std::string CalcId;
    } cases[] = {
        {"", ""},
        {"<extLst/>", ""},
        {"<calcPr calcId=\"191029\"/>", "191029"},
        {"<calcPr calcId=\"5\" fullCalcOnLoad=\"0\"/><oleSize ref=\"A1\"/>", "5"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        const pugi::xml_node workbook =
            Root(doc, PartOf(Saved(TWorkbookSpec().Calc(c.CalcPr)), "xl/workbook.xml"));
        const pugi::xml_node calcPr = workbook.child("calcPr");
        EXPECT_STREQ(calcPr.attribute("fullCalcOnLoad").value(), "1") << c.CalcPr;
        EXPECT_EQ(calcPr.attribute("calcId").value(), c.CalcId) << c.CalcPr;
        // Saved always adds definedNames, so calcPr must sit directly after it whatever followed
        // in the input.
        EXPECT_STREQ(calcPr.previous_sibling().name(), "definedNames") << c.CalcPr;
        // Exactly one calcPr may remain.
        EXPECT_EQ(workbook.child("calcPr").next_sibling("calcPr"), pugi::xml_node()) << c.CalcPr;
    }
}

// A cached result would be shown as it stands by a reader that does not recalculate, so no
// formula keeps one, on the sheet written or on another; the formulas themselves stay.
TEST(XlsxPackageSave, FormulasLoseTheirCachedResults) {
    // The data sheet's C3 holds a string formula with a cached result and style 2. Sheet1 is
    // replaced with a formula in A1 that reads the data sheet, plus a plain value of 7 in B1.
    TPackage package = Workbook(TWorkbookSpec().Names(kNames).Rows(
        R"(<row r="3"><c r="C3" s="2" t="str"><f>IF(B2&gt;0,"да","нет")</f><v>нет</v></c></row>)"));
    package.Set("xl/worksheets/sheet1.xml",
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                R"(<sheetData><row r="1"><c r="A1"><f>'Данные ''1'''!B2*2</f><v>0</v></c>)"
                R"(<c r="B1"><v>7</v></c></row></sheetData></worksheet>)");
    const std::string saved = Filled(package, {{"V", {1.0}}});
    for (const char* part : {"xl/worksheets/data.xml", "xl/worksheets/sheet1.xml"}) {
        pugi::xml_document doc;
        pugi::xml_node formula;
        // Keeps the last cell in the sheet that has an f child; each sheet here has one such cell.
        for (pugi::xml_node row : Root(doc, PartOf(saved, part)).child("sheetData").children())
            for (pugi::xml_node cell : row.children())
                if (cell.child("f")) formula = cell;
        ASSERT_TRUE(formula) << part;
        EXPECT_FALSE(formula.child("v")) << part;
        EXPECT_FALSE(formula.attribute("t")) << part;
        EXPECT_STRNE(formula.child_value("f"), "") << part;
        // The style survives: "2" on the data sheet, none on sheet1, whose formula cell has no s.
        EXPECT_STREQ(formula.attribute("s").value(),
                     std::string(part).ends_with("data.xml") ? "2" : "")
            << part;
    }
    // B1 is the last cell of sheet1's first row; a plain value must keep its v.
    pugi::xml_document other;
    EXPECT_STREQ(Root(other, PartOf(saved, "xl/worksheets/sheet1.xml"))
                     .child("sheetData")
                     .first_child()
                     .last_child()
                     .child_value("v"),
                 "7");
}

TEST(XlsxPackageSave, ContentTypesComeFirstAndUntouchedPartsStayByteForByte) {
    TPackage package = Workbook(TWorkbookSpec().Names(kNames));
    package.Set("xl/styles.xml", "<styleSheet>\n  <anything kept=\"as is\"/>\n</styleSheet>");
    package.Set("docProps/app.xml", std::string("binary\0bytes", 12));
    const std::string saved = Filled(package, {{"V", {1.0}}});
    const auto parts = Unzipped(saved);
    ASSERT_FALSE(parts.empty());
    // Saving must write the content types first, as the fixture did.
    EXPECT_EQ(parts.front().first, "[Content_Types].xml");
    for (const char* name :
         {"xl/styles.xml", "docProps/app.xml", "_rels/.rels", "xl/worksheets/sheet1.xml"})
        EXPECT_EQ(PartOf(saved, name), PartOf(package.Bytes(), name)) << name;
    // No calcChain was built here, so saving neither adds nor drops a part.
    EXPECT_EQ(parts.size(), package.Parts.size());
}

}  // namespace
}  // namespace trelon::wizard::xlsx::test
