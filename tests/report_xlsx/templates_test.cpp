// The default templates of the build: each holds every name its report writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "package_fixture.h"
#include "xlsx_workbook.h"

namespace trelon::wizard::xlsx::test {
namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(ReportTemplates, EachDefaultTemplateHoldsEveryNameOfItsReport) {
    const struct {
        const char* File;
        bool WithCurrent;
    } cases[] = {{"one_shablon_fix.xltx", true}, {"one_shablon_fix_noIPT.xltx", false}};
    for (const auto& c : cases) {
        const std::string bytes = FileBytes(std::string(REPORT_TEMPLATE_DIR) + "/" + c.File);
        EXPECT_NE(PartOf(bytes, "[Content_Types].xml").find(kTemplateType), std::string::npos);
        TXlsxWorkbook workbook;
        std::string error;
        ASSERT_TRUE(workbook.Load(bytes, error)) << c.File << ": " << error;
        EXPECT_TRUE(workbook.CheckNames(c.WithCurrent, error)) << c.File << ": " << error;
        // The form without a current output has no current table to write into.
        if (!c.WithCurrent) {
            EXPECT_FALSE(workbook.CheckNames(true, error)) << c.File;
        }
    }
}

}  // namespace
}  // namespace trelon::wizard::xlsx::test
