// What a written cell holds: numbers, texts, nothing; its style; its place among the rows.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>

#include "cell_reader.h"
#include "package_fixture.h"

namespace trelon::wizard::xlsx::test {
namespace {

const std::string kNames =
    "<definedName name=\"V\">'Данные ''1'''!$B$2</definedName>"
    "<definedName name=\"Row\">'Данные ''1'''!$B$4:$D$4</definedName>";

// B2 is styled and holds a formula with a cached text; A5 holds whitespace-only text.
const std::string kRows =
    R"(<row r="2" spans="2:2"><c r="B2" s="7" t="str"><f>A1*2</f><v>old</v></c></row>)"
    R"(<row r="4"><c r="C4" s="3"><v>1</v></c></row>)"
    R"(<row r="5"><c r="A5" t="inlineStr"><is><t xml:space="preserve">   </t></is></c></row>)";

TSeenCell Written(const TCellValue& value, const std::string& ref = "B2") {
    const std::string saved =
        Filled(Workbook(TWorkbookSpec().Names(kNames).Rows(kRows)), {{"V", {value}}});
    return CellOf(PartOf(saved, "xl/worksheets/data.xml"), ref);
}

TEST(XlsxCellWrite, ValuesReplaceFormulaAndOldValueAndKeepTheStyle) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TCellValue Value;
        std::string Type, Number, Text;
    } cases[] = {
        {1.5, "", "1.5", ""},
        {-0.1, "", "-0.1", ""},
        {0.1 + 0.2, "", "0.30000000000000004", ""},
        {1e20, "", "1e+20", ""},
        {12345678901234LL, "", "12345678901234", ""},
        {std::string("FZ544 №17"), "inlineStr", "", "FZ544 №17"},
        // Whitespace alone is a text of its own and must not vanish on the way.
        {std::string("  "), "inlineStr", "", "  "},
        // What XML 1.0 cannot carry is left out: controls, U+FFFE/FFFF, broken UTF-8;
        // line ends are LF.
        {std::string("a\x01\x1F"
                     "b\tc\nd\re\r\nf"),
         "inlineStr", "", "ab\tc\nd\ne\nf"},
        {std::string("x\xEF\xBF\xBEy\xEF\xBF\xBFz"), "inlineStr", "", "xyz"},
        {std::string("\xD0\x9F\xFF\xC0\xAF\xED\xA0\x80\xE2\x82") + "!", "inlineStr", "", "П!"},
        // Nothing, a missing value and a value that is not a number leave the cell empty.
        {std::monostate{}, "", "", ""},
        {std::nan(""), "", "", ""},
        {inf, "", "", ""},
        {-inf, "", "", ""},
        {std::string("\x02"), "", "", ""},
    };
    for (const auto& c : cases) {
        const TSeenCell cell = Written(c.Value);
        const std::string what = c.Number + "|" + c.Text;
        EXPECT_EQ(cell.Style, "7") << what;
        EXPECT_FALSE(cell.Formula) << what;
        EXPECT_EQ(cell.Type, c.Type) << what;
        EXPECT_EQ(cell.Value, c.Number) << what;
        EXPECT_EQ(cell.Text, c.Text) << what;
    }
    EXPECT_EQ(Written(1.0, "A5").Text, "   ") << "whitespace-only text of the template";
}

// Under a locale with a decimal comma printf writes "1,5"; a workbook needs "1.5".
TEST(XlsxCellWrite, NumbersDoNotFollowTheLocale) {
    std::string commaLocale;
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        char printed[16];
        std::snprintf(printed, sizeof printed, "%g", 1.5);
        if (std::string(printed) == "1,5") {
            commaLocale = name;
            break;
        }
    }
    struct TComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new TComma));
    const TSeenCell cell = Written(1234.5);
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(cell.Value, "1234.5");
    if (commaLocale.empty()) std::puts("no C locale with a decimal comma here: C++ locale only");
}

TEST(XlsxCellWrite, NewRowsAndCellsTakeTheirPlaceInOrder) {
    const std::string rows = R"(<row r="2"><c r="A2"><v>1</v></c><c r="E2"><v>1</v></c></row>)"
                             R"(<row r="9"><c r="B9"/></row>)";
    const std::string names =
        "<definedName name=\"N\">'Данные ''1'''!$C$2,'Данные ''1'''!$B$4:$C$4,"
        "'Данные ''1'''!$F$2,'Данные ''1'''!$B$1</definedName>";
    const std::string saved = Filled(Workbook(TWorkbookSpec().Names(names).Rows(rows)),
                                     {{"N", {1.0, 2.0, 3.0, 4.0, 5.0}}});
    const std::vector<std::string> expected = {"1:B1", "2:A2,C2,E2,F2", "4:B4,C4", "9:B9"};
    EXPECT_EQ(Layout(PartOf(saved, "xl/worksheets/data.xml")), expected);
}

// Rows and cells may leave out their positions; they are counted from the one before.
TEST(XlsxCellWrite, RowsAndCellsWithoutPositionsAreCounted) {
    const std::string rows = R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c/></row>)";
    const std::string names = "<definedName name=\"N\">'Данные ''1'''!$B$1:$C$1</definedName>";
    const std::string saved =
        Filled(Workbook(TWorkbookSpec().Names(names).Rows(rows)), {{"N", {5.0, 6.0}}});
    const std::string sheet = PartOf(saved, "xl/worksheets/data.xml");
    const std::vector<std::string> expected = {"1:A1,B1,C1", "2:A2"};
    EXPECT_EQ(Layout(sheet), expected);
    EXPECT_EQ(CellOf(sheet, "A1").Value, "1");
    EXPECT_EQ(CellOf(sheet, "B1").Value, "5");
}

// Emptying the cell that holds a formula other cells share would break theirs: refused.
// A cell that only uses a shared formula takes its value like any other.
TEST(XlsxCellWrite, TheHolderOfASharedFormulaIsNotOverwritten) {
    const std::string rows =
        R"(<row r="1"><c r="A1"><f t="shared" ref="A1:B1" si="0">C1*2</f><v>0</v></c>)"
        R"(<c r="B1"><f t="shared" si="0"/><v>0</v></c></row>)";
    const std::string names =
        "<definedName name=\"Holder\">'Данные ''1'''!$A$1</definedName>"
        "<definedName name=\"User\">'Данные ''1'''!$B$1</definedName>";
    TXlsxWorkbook workbook;
    std::string error;
    ASSERT_TRUE(workbook.Load(Workbook(TWorkbookSpec().Names(names).Rows(rows)).Bytes(), error));
    EXPECT_FALSE(workbook.Write("Holder", {1.0}, error));
    EXPECT_NE(error.find("\"Holder\": cell A1 holds a formula other cells share"),
              std::string::npos)
        << error;
    EXPECT_TRUE(workbook.Write("User", {2.0}, error)) << error;
}

}  // namespace
}  // namespace trelon::wizard::xlsx::test
