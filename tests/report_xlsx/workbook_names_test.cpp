// Loading a template and finding the cells of its defined names.
#include <gtest/gtest.h>

#include "cell_reader.h"
#include "package_fixture.h"
#include "report_macros.h"
#include "xlsx_workbook.h"

namespace trelon::wizard::xlsx::test {
namespace {

// The data sheet's name in quoted reference form, with each inner apostrophe doubled.
const char* kDataSheet = "'Данные ''1'''";

// extra is inserted verbatim among the attributes, for example a localSheetId.
std::string Name(const std::string& name, const std::string& reference,
                 const std::string& extra = "") {
    return "<definedName name=\"" + name + "\"" + extra + ">" + reference + "</definedName>";
}

// A refused load must also leave the workbook unable to save, so no half-loaded state can be
// written out.
std::string LoadError(const std::string& bytes) {
    TXlsxWorkbook workbook;
    std::string error;
    EXPECT_FALSE(workbook.Load(bytes, error));
    std::string saved, saveError;
    EXPECT_FALSE(workbook.Save(saved, saveError)) << "a refused template still saves";
    return error;
}

// Every package but noPackage is valid apart from one part, and reasons are matched as substrings
// of the error. badSheet spoils sheet1.xml, which no name refers to, so every worksheet must parse
// at load.
TEST(XlsxWorkbookLoad, RefusesWhatIsNoTemplateWithTheReason) {
    TPackage noWorkbook = Workbook(TWorkbookSpec().Names(Name("EDate", "Other!$A$1")));
    noWorkbook.Remove("xl/workbook.xml");
    TPackage malformed = Workbook(TWorkbookSpec().Names(Name("EDate", "Other!$A$1")));
    malformed.Set("xl/workbook.xml", "<workbook><sheets></workbook>");
    TPackage badTypes = Workbook(TWorkbookSpec().Names(Name("EDate", "Other!$A$1")));
    badTypes.Set("[Content_Types].xml", "<Types");
    TPackage badSheet = Workbook(TWorkbookSpec().Names(Name("EDate", "Other!$A$1")));
    badSheet.Set("xl/worksheets/sheet1.xml", "<worksheet><sheetData>");
    TPackage noPackage;
    noPackage.Set("readme.txt", "a zip, but no workbook");
    const struct {
        std::string Bytes;
        std::string Reason;
    } cases[] = {
        {"", "not a zip"},
        {"PK\x03\x04 this is not really a zip", "not a zip"},
        {noWorkbook.Bytes(), "no workbook part"},
        {Workbook(TWorkbookSpec()).Bytes(), "no defined names"},
        {malformed.Bytes(), "xl/workbook.xml: malformed XML"},
        {badTypes.Bytes(), "[Content_Types].xml: malformed XML"},
        {noPackage.Bytes(), "not a workbook"},
        {badSheet.Bytes(), "xl/worksheets/sheet1.xml: malformed XML"},
    };
    for (const auto& c : cases)
        EXPECT_NE(LoadError(c.Bytes).find(c.Reason), std::string::npos) << c.Reason;
}

// The data sheet is data.xml; sheet1.xml belongs to the sheet "Other" and must not change.
TEST(XlsxWorkbookNames, CellsAreFoundThroughTheWorkbookRelationships) {
    // A relative target resolves against xl/ and an absolute one starts at the package root; both
    // name xl/worksheets/data.xml.
    for (const std::string target : {"worksheets/data.xml", "/xl/worksheets/data.xml"}) {
        const TPackage package =
            Workbook(TWorkbookSpec()
                         .Names(Name("ERashod_1", std::string(kDataSheet) + "!$B$2:$E$2"))
                         .Target(target));
        const std::string saved = Filled(package, {{"ERashod_1", {1.0, 2.0, 3.0, 4.0}}});
        const std::string data = PartOf(saved, "xl/worksheets/data.xml");
        // Values fill B2:E2 left to right, so the first lands in B2 and the fourth in E2.
        EXPECT_EQ(CellOf(data, "B2").Value, "1") << target;
        EXPECT_EQ(CellOf(data, "E2").Value, "4") << target;
        // The "Other" sheet must come out byte for byte, which fails if a writer guesses
        // sheet1.xml.
        EXPECT_EQ(PartOf(saved, "xl/worksheets/sheet1.xml"),
                  PartOf(package.Bytes(), "xl/worksheets/sheet1.xml"));
    }
}

// Expected order: rectangles by rows then columns (B2:C3 gives B2, C2, B3, C3); a reversed range
// like $D$4:$B$4 gives B4, C4, D4; union areas keep their written order, in or out of parentheses.
// localSheetId="1" resolves the unqualified $F$6 on the data sheet.
TEST(XlsxWorkbookNames, ReferenceFormsGiveTheirCellsInOrder) {
    const std::string data = kDataSheet;
    const struct {
        std::string Definition;
        std::vector<std::string> Cells;
    } cases[] = {
        {Name("N", data + "!$C$3"), {"C3"}},
        {Name("N", data + "!B2:C3"), {"B2", "C2", "B3", "C3"}},
        {Name("N", data + "!$D$4:$B$4"), {"B4", "C4", "D4"}},
        {Name("N", data + "!$A$1," + data + "!$C$3:$D$3"), {"A1", "C3", "D3"}},
        {Name("N", "(" + data + "!$E$5," + data + "!$A$5)"), {"E5", "A5"}},
        // Scoped to the data sheet (index 1) and naming no sheet of its own.
        {Name("N", "$F$6", " localSheetId=\"1\""), {"F6"}},
    };
    for (const auto& c : cases) {
        std::vector<TCellValue> values;
        // Cell i gets the integer i + 1, so a value misplaced in the order shows as the wrong
        // number.
        for (size_t i = 0; i < c.Cells.size(); ++i)
            values.emplace_back(std::in_place_type<long long>, i + 1);
        const std::string saved =
            Filled(Workbook(TWorkbookSpec().Names(c.Definition)), {{"N", values}});
        const std::string sheet = PartOf(saved, "xl/worksheets/data.xml");
        for (size_t i = 0; i < c.Cells.size(); ++i)
            EXPECT_EQ(CellOf(sheet, c.Cells[i]).Value, std::to_string(i + 1))
                << c.Definition << " " << c.Cells[i];
    }
}

// Each definition loads, since a bad reference must not refuse the template, and fails only when
// four values are written. For example B2:D2 spans 3 cells against 4 values. "$A$1:$D$1" has no
// sheet and no localSheetId.
TEST(XlsxWorkbookNames, AWriteThatCannotLandNamesTheName) {
    const std::string data = kDataSheet;
    const struct {
        std::string Definition;
        std::string Reason;
    } cases[] = {
        {Name("Other", data + "!$A$1"), "no defined name \"ERashod_1\""},
        {Name("ERashod_1", data + "!$B$2:$D$2"), "\"ERashod_1\" spans 3 cells, 4 values"},
        {Name("ERashod_1", "#REF!"), "\"ERashod_1\" refers to #REF!"},
        {Name("ERashod_1", data + "!#REF!"), "\"ERashod_1\" refers to #REF!"},
        {Name("ERashod_1", "[1]Sheet!$A$1:$D$1"), "\"ERashod_1\" refers to another workbook"},
        {Name("ERashod_1", "'[Lab.xlsx]Sheet'!$A$1:$D$1"), "\"ERashod_1\" refers to another"},
        {Name("ERashod_1", "Missing!$A$1:$D$1"), "\"ERashod_1\" refers to a sheet \"Missing\""},
        {Name("ERashod_1", "$A$1:$D$1"), "\"ERashod_1\" refers to a sheet"},
        {Name("ERashod_1", "Other:Sheet3!$A$1:$D$1"), "\"ERashod_1\" spans several sheets"},
        {Name("ERashod_1", "0.5"), "\"ERashod_1\" is not a reference to cells"},
    };
    for (const auto& c : cases) {
        TXlsxWorkbook workbook;
        std::string error;
        ASSERT_TRUE(workbook.Load(Workbook(TWorkbookSpec().Names(c.Definition)).Bytes(), error));
        EXPECT_FALSE(workbook.Write("ERashod_1", {1.0, 2.0, 3.0, 4.0}, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Definition << ": " << error;
    }
}

// A template built from the macro table holds every name; one name missing or one cell
// short is reported by name.
TEST(XlsxWorkbookNames, CheckNamesNamesTheFirstNameMissingOrOfAnotherSize) {
    // Builds one name per required name, each on its own row of "Other", from column A across
    // Cells columns. A name with 6 cells on row 3 gives Other!$A$3:$F$3, and as shortOne it gives
    // $A$3:$E$3. The skip name is left out.
    const auto definitions = [](const std::string& skip, const std::string& shortOne) {
        std::string names;
        int row = 1;
        for (const TRequiredName& required : RequiredNames(true)) {
            if (required.Name == skip) continue;
            const int cells = required.Cells - (required.Name == shortOne ? 1 : 0);
            names += Name(required.Name, "Other!$A$" + std::to_string(row) + ":$" +
                                             std::string(1, static_cast<char>('A' + cells - 1)) +
                                             "$" + std::to_string(row));
            ++row;
        }
        return names;
    };
    // ETok_2 is needed only with the current output, while EObjemDelta is needed without it too.
    // EObjem_3 made one cell short reports 5 cells against 6 written.
    const struct {
        std::string Names;
        bool WithCurrent;
        std::string Error;
    } cases[] = {
        {definitions("", ""), true, ""},
        {definitions("ETok_2", ""), false, ""},
        {definitions("ETok_2", ""), true, "no defined name \"ETok_2\""},
        {definitions("EObjemDelta", ""), false, "no defined name \"EObjemDelta\""},
        {definitions("", "EObjem_3"), false, "\"EObjem_3\" spans 5 cells, the report writes 6"},
    };
    for (const auto& c : cases) {
        TXlsxWorkbook workbook;
        std::string error;
        ASSERT_TRUE(workbook.Load(Workbook(TWorkbookSpec().Names(c.Names)).Bytes(), error))
            << error;
        // CheckNames must succeed exactly in the cases that expect no error.
        EXPECT_EQ(workbook.CheckNames(c.WithCurrent, error), c.Error.empty()) << c.Error;
        if (!c.Error.empty()) {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace trelon::wizard::xlsx::test
