// Saving a report: the old report survives every failure, and nothing half-written is left.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "report_file.h"

namespace trelon::wizard::test {
namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file never
// equals a non-empty expected text.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts from a temporary folder that already holds one old report, written through
// SaveFileSafely itself, so SetUp fails if a plain save fails.
class ReportFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The report lives inside dir_, which QTemporaryDir removes with its contents when the
        // fixture is destroyed.
        path_ = dir_.filePath("24_03_07_FZ544_105123_1.xlsx");
        QString error;
        ASSERT_TRUE(SaveFileSafely(path_, "old report", error)) << error.toStdString();
    }
    // What the folder holds besides the old report: nothing, after any save.
    QStringList Others() const {
        // QDir::Hidden is included so that dot-named temporaries and lock files are listed too;
        // any file left behind by a save shows up here.
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("24_03_07_FZ544_105123_1.xlsx"));
        return names;
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(ReportFile, ANewReportReplacesTheOldOneWhole) {
    QString error;
    // The new content is far longer than the old one, so a partly replaced file or a leftover tail
    // would fail the comparison.
    ASSERT_TRUE(SaveFileSafely(path_, QByteArray(100000, 'n'), error)) << error.toStdString();
    EXPECT_EQ(Read(path_), QByteArray(100000, 'n'));
    EXPECT_TRUE(Others().isEmpty()) << Others().join(u' ').toStdString();
}

// A file larger than the disk takes (here: than the process may write) fails its write.
// Alone or as the second of a report and its record, the old files stay as they were.
TEST_F(ReportFile, AFullDiskLeavesTheOldReportAndNoPartialFile) {
    const QString record = dir_.filePath("24_03_07_FZ544_105123_1.json");
    QString error;
    ASSERT_TRUE(SaveFileSafely(record, "old record", error));
    // In the first case one file overflows the limit. In the second, the 1000-byte report fits
    // under 4096 bytes but the 10000-byte record does not, so the report that could be written
    // must not replace the old one either.
    const QList<QList<TFileBytes>> cases = {
        {{path_, QByteArray(100000, 'n')}},
        {{path_, QByteArray(1000, 'n')}, {record, QByteArray(10000, 'r')}},
    };
    for (const QList<TFileBytes>& files : cases) {
        // The current limits are read on each pass so they can be restored exactly after the call.
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that SaveFilesSafely must report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        error.clear();
        const bool saved = SaveFilesSafely(files, error);
        // The limit and the handler are restored right after the call, before any expectation, so
        // the reads and the folder listing below run without the 4096-byte cap.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        // The file that fails is the last one in each case, and the message must name it.
        EXPECT_TRUE(error.contains(files.back().Path)) << error.toStdString();
        EXPECT_EQ(Read(path_), "old report");
        EXPECT_EQ(Read(record), "old record");
        // The record written before the loop is the only other file, so no temporary is left
        // beside the reports.
        EXPECT_EQ(Others(), QStringList{QStringLiteral("24_03_07_FZ544_105123_1.json")});
    }
}

TEST_F(ReportFile, AFolderThatCannotBeWrittenFailsWithTheReason) {
    QString error;
    // On Linux, /proc/self is a procfs directory that does not accept new regular files, so the
    // save fails and the message must name the path.
    EXPECT_FALSE(SaveFileSafely("/proc/self/report.xlsx", "x", error));
    EXPECT_TRUE(error.contains("/proc/self/report.xlsx")) << error.toStdString();
}

TEST_F(ReportFile, AMissingFolderIsNamedForTheOperator) {
    // The old report is a regular file, so this checks that a path which exists but is not a
    // directory is refused too.
    const QString notAFolder = path_;  // a file where the folder should be
    const QString missing = dir_.filePath("nowhere");
    // The message for a missing folder is compared whole, including the \r that separates its two
    // lines.
    EXPECT_EQ(CheckReportFolder(missing),
              "Указанный путь \"" + missing +
                  "\" не существует.\rУкажите правильный каталог в \"настройках\"");
    EXPECT_FALSE(CheckReportFolder(notAFolder).isEmpty());
    EXPECT_FALSE(CheckReportFolder({}).isEmpty());
    EXPECT_TRUE(CheckReportFolder(dir_.path()).isEmpty());
    // A trailing slash must not make an existing folder look missing.
    EXPECT_TRUE(CheckReportFolder(dir_.path() + "/").isEmpty());
}

TEST_F(ReportFile, AReportOpenInASpreadsheetProgramIsRefused) {
    EXPECT_TRUE(CheckNotOpenElsewhere(path_).isEmpty());
    // These are two lock-file forms that spreadsheet programs place beside an open workbook.
    // Either one must make the report count as open.
    for (const char* lock :
         {".~lock.24_03_07_FZ544_105123_1.xlsx#", "~$24_03_07_FZ544_105123_1.xlsx"}) {
        QFile file(dir_.filePath(lock));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const QString message = CheckNotOpenElsewhere(path_);
        EXPECT_TRUE(message.contains(path_) && message.contains("открыт")) << lock;
        // Each lock is removed before the next pass, so each form is tested alone.
        ASSERT_TRUE(file.remove());
    }
}

}  // namespace
}  // namespace trelon::wizard::test
