// The report through the template workbook: the maker on the rig's flowmeter writes the
// workbook and its record, refuses with the reason and loses nothing when it cannot, and a
// record gives its workbook again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "flowmeter_rig.h"
#include "procedures.h"
#include "report_fixture.h"
#include "report_maker.h"
#include "report_record.h"
#include "report_reissue.h"
#include "scripted_dialogs.h"

namespace trelon::wizard::test {
namespace {

constexpr int kAdapter4To20 = 4;  // a current output that needs no current slot

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly replaces any earlier content. A failed ASSERT returns from this helper
// only, not from the test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// SetUp reads the serials, channel count and current channel from the rig's flowmeter and sets the
// model suffix. The report's name and device name are built from these.
class ReportMaker : public TBoundFlowmeterTest {
  protected:
    void SetUp() override {
        TBoundFlowmeterTest::SetUp();
        ASSERT_TRUE(fz_.ReadSecondarySerial() && fz_.ReadPrimarySerial() &&
                    fz_.ReadChannelCount() && fz_.ReadCurrentChannel());
        fz_.SetModelSuffix(QStringLiteral("544"));
        ASSERT_TRUE(dir_.isValid());
        const TChannelReport sample = SampleReport();
        // The runs measured this flowmeter in this session.
        const TRunIdentity measured = records_.RunStarting(MeterIdentityOf(context_));
        records_.Flow[0] = sample.Flow;
        records_.Flow[0]->Identity = measured;
        records_.Volume[0] = sample.Volume;
        records_.Volume[0]->Identity = measured;
        context_.Project() = sample.Project;
        // Reports go into the empty temporary folder, templates come from the build folder, and
        // the fixed time makes the maker's file name equal ReportPath.
        options_.ReportFolder = dir_.path();
        options_.TemplateFolders = {QStringLiteral(TRELON_BIN_DIR)};
        options_.ProgramVersion = QStringLiteral("test");
        options_.Now = QDateTime(QDate(2024, 3, 7), QTime(9, 0));
    }
    QString ReportPath() const { return dir_.filePath("24_03_07_FZ544_105123_1.xlsx"); }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    TVerificationRecords records_;
    TScriptedDialogs dialogs_;
    // Members are constructed in declaration order, so records_ and dialogs_ exist before
    // procedures_, and procedures_ exists before maker_, which takes it.
    TProcedures procedures_{context_, records_, dialogs_};
    TReportMaker maker_{context_, records_, procedures_};
    TReportOptions options_;
    QTemporaryDir dir_;
};

TEST_F(ReportMaker, WritesTheWorkbookAndItsRecordAndAgainFromTheRecord) {
    const TReportResult result = maker_.Make(options_);
    ASSERT_TRUE(result.Saved) << result.Message.toStdString();
    EXPECT_EQ(result.Path, ReportPath());
    EXPECT_EQ(result.Message, "Отчет о поверке канала 1 сохранен в файл \r" + ReportPath());
    EXPECT_TRUE(log_.Lines.contains(ReportPath()));
    const QByteArray workbook = Read(ReportPath());
    const QJsonObject record = QJsonDocument::fromJson(Read(RecordPathOf(ReportPath()))).object();
    // The checksum in the record must be that of the workbook bytes actually saved on disk.
    EXPECT_EQ(record["WorkbookSha256"].toString(), Sha256Hex(workbook));
    EXPECT_EQ(record["Report"].toString(), "24_03_07_FZ544_105123_1.xlsx");

    const QString again = dir_.filePath("again.xlsx");
    // The reissue must succeed, and its output line is the new workbook's hash, two spaces, then
    // its path.
    const TReissueResult reissued =
        ReissueReport({RecordPathOf(ReportPath()), {}, again, options_.TemplateFolders});
    ASSERT_EQ(reissued.ExitCode, 0) << reissued.Messages.join(u'\n').toStdString();
    EXPECT_EQ(reissued.Output, Sha256Hex(Read(again)) + "  " + again);
}

TEST_F(ReportMaker, AFailedReportSaysWhyAndLosesNothing) {
    // The template folder is made inside the report folder; Files lists files only, so the folder
    // itself does not count.
    const QString templates = dir_.filePath("templates");
    ASSERT_TRUE(QDir().mkpath(templates));
    // Selecting the 4..20 output below means the current-output template is needed. The cases make
    // it missing, not a zip, or a copy of the template without current names.
    const QString withCurrent = QDir(templates).filePath("one_shablon_fix.xltx");
    const QString defaultNoCurrent =
        QStringLiteral(TRELON_BIN_DIR) + QStringLiteral("/one_shablon_fix_noIPT.xltx");
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        const char* Named;  // what the message must name
    } cases[] = {
        {"template missing", [&] { options_.TemplateFolders = {templates}; },
         "one_shablon_fix.xltx"},
        {"template not a zip",
         [&] {
             options_.TemplateFolders = {templates};
             Write(withCurrent, "not a workbook");
         },
         "one_shablon_fix.xltx"},
        {"a name missing",  // the template without the current names in its place
         [&] {
             options_.TemplateFolders = {templates};
             Write(withCurrent, Read(defaultNoCurrent));
         },
         "ELimit"},
        {"model unknown", [&] { fz_.SetModelSuffix(QStringLiteral("??")); }, ""},
        {"open elsewhere",
         [&] { Write(dir_.filePath(".~lock.24_03_07_FZ544_105123_1.xlsx#"), {}); }, "открыт"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The 4..20 adapter is selected anew each pass, so every case needs the current-output
        // template.
        context_.SelectCurrentSource(kAdapter4To20);
        ASSERT_TRUE(context_.Current().CurrentOutputUsed);
        Write(ReportPath(), "old report");
        c.Arrange();
        // The list is taken after Arrange, so a lock file made by a case counts as already there;
        // the save must add nothing.
        const QStringList before = Files();
        const TReportResult result = maker_.Make(options_);
        EXPECT_FALSE(result.Saved);
        EXPECT_TRUE(result.Message.contains(QString::fromUtf8(c.Named)))
            << result.Message.toStdString();
        EXPECT_FALSE(result.Message.isEmpty());
        EXPECT_EQ(Read(ReportPath()), "old report");
        EXPECT_EQ(Files().join(u' ').toStdString(), before.join(u' ').toStdString());
        // Back to a sound setup for the next case.
        QFile::remove(withCurrent);
        QFile::remove(dir_.filePath(".~lock.24_03_07_FZ544_105123_1.xlsx#"));
        fz_.SetModelSuffix(QStringLiteral("544"));
        options_.TemplateFolders = {QStringLiteral(TRELON_BIN_DIR)};
    }
}

// A report is made only of runs that measured this flowmeter in this session; otherwise the
// operator is told which verification to repeat and nothing is written.
TEST_F(ReportMaker, OnlyRunsOfThisFlowmeterAndSessionAreReported) {
    // A copy of the records is kept so each case can restore them after changing or dropping runs.
    const TVerificationRecords kept = records_;
    const quint32 serial = fz_.Values().SecondarySerial;
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        const char* Missing;
    } cases[] = {
        {"volume run ended without a verdict", [&] { records_.Volume[0].reset(); }, "по объему"},
        {"flow run ended without a verdict", [&] { records_.Flow[0].reset(); }, "по расходу"},
        {"another serial written on the flowmeter page",
         [&] { ASSERT_TRUE(fz_.WriteSecondarySerial(serial + 100000)); }, "по расходу и по объему"},
        {"another model", [&] { fz_.SetModelSuffix(QStringLiteral("545")); },
         "по расходу и по объему"},
        {"the flowmeter changed", [&] { records_.NewSession(); }, "по расходу и по объему"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        const TReportResult result = maker_.Make(options_);
        EXPECT_FALSE(result.Saved);
        // The message names which verification to repeat: the volume run, the flow run, or both
        // when the runs do not belong to this flowmeter and session.
        EXPECT_EQ(result.Message,
                  QStringLiteral("Поверка канала 1 этого прибора не доведена до конца: нет "
                                 "результатов поверки %1.\rПовторите поверку %1.")
                      .arg(QString::fromUtf8(c.Missing)));
        // Nothing was written in this test before, so the folder must stay empty.
        EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
        records_ = kept;
        // The serial is written back to the flowmeter so the next case measures the same device.
        ASSERT_TRUE(fz_.WriteSecondarySerial(serial));
        fz_.SetModelSuffix(QStringLiteral("544"));
    }
    // The same flowmeter in the same session again: reported.
    EXPECT_TRUE(maker_.Make(options_).Saved);
}

TEST_F(ReportMaker, AMissingReportFolderIsNamed) {
    // This folder is never created, so the check must refuse it before anything is written.
    options_.ReportFolder = dir_.filePath("gone");
    const TReportResult result = maker_.Make(options_);
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Message, "Указанный путь \"" + options_.ReportFolder +
                                  "\" не существует.\rУкажите правильный каталог в \"настройках\"");
    EXPECT_TRUE(Files().isEmpty());
}

}  // namespace
}  // namespace trelon::wizard::test
