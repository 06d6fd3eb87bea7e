// The report's file name: its parts, the separator after the folder, and device or operator
// text that must not lead out of the report folder.
#include <gtest/gtest.h>

#include "report_file_name.h"

namespace trelon::wizard::test {
namespace {

// Folders with and without a trailing "/" yield one separator. The channel is written one-based. A
// request is added after "_", and an empty one adds nothing. Slashes, dots and control characters
// are dropped from the model and the request, so "../../etc" becomes "etc". A request of only ".."
// vanishes entirely.
TEST(ReportFileName, PartsSeparatorAndSanitizing) {
    const QDate date(2024, 3, 7);
    struct TCase {
        const char* Folder;
        const char* Model;
        int Channel;
        const char* Request;
        const char* Path;
    } cases[] = {
        {"/rep/", "544", 0, "", "/rep/24_03_07_FZ544_105123_1.xlsx"},
        {"/rep", "544", 0, "", "/rep/24_03_07_FZ544_105123_1.xlsx"},
        {"/rep", "544", 3, "Z-12", "/rep/24_03_07_FZ544_105123_4_Z-12.xlsx"},
        {"/rep", "5/4\\4", 0, "../../etc", "/rep/24_03_07_FZ544_105123_1_etc.xlsx"},
        {"/rep", "..544", 1, "a\tb\nc", "/rep/24_03_07_FZ544_105123_2_abc.xlsx"},
        {"/rep", "544", 0, "..", "/rep/24_03_07_FZ544_105123_1.xlsx"},
    };
    for (const TCase& c : cases) {
        QString error;
        // On failure the result is empty and the error text says why.
        const auto path = ReportFilePath(
            QString::fromUtf8(c.Folder),
            {date, QString::fromUtf8(c.Model), 105123, c.Channel, QString::fromUtf8(c.Request)},
            error);
        ASSERT_TRUE(path) << c.Path << ": " << error.toStdString();
        EXPECT_EQ(*path, QString::fromUtf8(c.Path));
    }
}

TEST(ReportFileName, AnUnknownModelRefusesTheReport) {
    for (const char* model : {"??", "", "/"}) {
        QString error;
        EXPECT_FALSE(ReportFilePath("/rep", {QDate(2024, 3, 7), model, 1, 0, {}}, error)) << model;
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
}  // namespace trelon::wizard::test
