// The record beside a report: read back, it writes the same report; and it keeps what the
// report was made of and the workbook's checksum.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "recording_log.h"
#include "recording_workbook.h"
#include "report_fixture.h"
#include "report_record.h"
#include "report_reissue.h"
#include "report_sections.h"

namespace trelon::wizard::test {
namespace {

// Writes the report's macros into a recording workbook and returns the call texts. When logLines
// is given, it also receives the log lines; a null pointer skips them.
QStringList MacroTexts(const TChannelReport& report, QStringList* logLines = nullptr) {
    TRecordingWorkbook book;
    TRecordingLog log;
    WriteReportMacros(book, report, log);
    if (logLines) *logLines = log.Lines;
    return book.Texts();
}

TEST(ReportRecord, ReadBackItWritesTheSameReport) {
    // The same round trip is checked with both runs present and with both runs absent, since
    // optional runs must be written and read back either way.
    for (bool withRuns : {true, false}) {
        TChannelReport report = SampleReport();
        if (!withRuns) {
            report.Flow.reset();
            report.Volume.reset();
        }
        QString error;
        // The workbook name and checksum here are arbitrary; ReadRecord yields nothing and fills
        // error when the text is not a record.
        const auto back = ReadRecord(RecordJson(report, "r.xlsx", "ab12"), error);
        ASSERT_TRUE(back) << error.toStdString();
        QStringList logBefore, logAfter;
        // Joined texts are compared as std::string so that gtest prints both full call lists when
        // they differ.
        EXPECT_EQ(MacroTexts(*back, &logAfter).join(u'\n').toStdString(),
                  MacroTexts(report, &logBefore).join(u'\n').toStdString());
        EXPECT_EQ(logAfter.join(u'\n').toStdString(), logBefore.join(u'\n').toStdString());
        // A run absent before writing must come back absent, not as an empty run.
        EXPECT_EQ(back->Flow.has_value(), withRuns);
    }
}

TEST(ReportRecord, KeepsTheSamplesSettingsIdentityAndChecksum) {
    TChannelReport report = SampleReport();
    // These fields keep their defaults in the fixture, so they are set to other values here to
    // prove they are stored and read back.
    report.FlowSettings.Point2 = 31.5;
    report.VolumeSettings.Objem = 12;
    report.Volume->Identity = {{105123, 230457, QStringLiteral("544")}, 3};
    report.Volume->Columns[1].Dropped = 2;
    const QByteArray json = RecordJson(report, "24_03_07_FZ544_105123_2.xlsx", Sha256Hex("abc"));
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // The record keeps the checksum text exactly as passed in; here that is Sha256Hex of "abc".
    EXPECT_EQ(root["WorkbookSha256"].toString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(root["Report"].toString(), "24_03_07_FZ544_105123_2.xlsx");
    EXPECT_EQ(root["Program"].toString(), "0.1.0-abc1234");
    // The note comes from the fixture's TimeScale of 20, which is read back on its own below.
    EXPECT_EQ(root["RunNote"].toString(), "Ускоренный прогон ×20 — не для поверки");

    QString error;
    const auto back = ReadRecord(json, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->Made, report.Made);
    EXPECT_EQ(back->Identity.PrimarySerial, 230457u);
    EXPECT_EQ(back->Identity.FactoryNumber, 77);
    EXPECT_EQ(back->Identity.RequestNumber, "Z-12");
    EXPECT_EQ(back->Devices.size(), 2u);
    EXPECT_EQ(back->FlowSettings.Point2, 31.5);
    EXPECT_EQ(back->VolumeSettings.Objem, 12);
    EXPECT_EQ(back->TimeScale, 20);
    const TFlowPoint& point = back->Flow->Points[0];
    ASSERT_EQ(point.Samples.size(), 2u);
    EXPECT_EQ(point.Samples[1].Kind, TSample::TKind::Current);
    EXPECT_EQ(point.Samples[1].TimeMs, 1500);
    EXPECT_EQ(point.Flow.Count(), 2);
    EXPECT_FALSE(back->Flow->Passed);
    EXPECT_TRUE(back->Volume->Passed);
    // Counted pulses in the fixture are 10020 + k, so column 2 must read back as 10022.
    EXPECT_EQ(back->Volume->Columns[2].CountedPulses, 10022);
    // Whom each run measured, and the samples dropped after the simulation's end.
    EXPECT_EQ(back->Volume->Identity, report.Volume->Identity);
    EXPECT_EQ(back->Flow->Identity, report.Flow->Identity);
    EXPECT_EQ(back->Volume->Columns[1].Dropped, 2);
    EXPECT_EQ(back->Volume->Columns[2].Samples[1].Kind, TSample::TKind::Pulses);
}

TEST(ReportRecord, ATextThatIsNoRecordIsRefused) {
    // A record of a channel no flowmeter has (edited by hand, say) is no record either.
    QJsonObject record =
        QJsonDocument::fromJson(RecordJson(SampleReport(), QStringLiteral("r.xlsx"), {})).object();
    QJsonObject flowmeter = record[QStringLiteral("Flowmeter")].toObject();
    flowmeter[QStringLiteral("Channel")] = 2147483647;
    record[QStringLiteral("Flowmeter")] = flowmeter;
    const QByteArray farChannel = QJsonDocument(record).toJson();
    // The cases are empty text, text that is not JSON, a JSON array, an object of another format,
    // and the far channel. Each one must fail and give a reason.
    for (const QByteArray& text : {QByteArray(), QByteArray("not json"), QByteArray("[]"),
                                   QByteArray("{\"Format\":\"other\"}"), farChannel}) {
        QString error;
        EXPECT_FALSE(ReadRecord(text, error)) << text.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ReportRecord, PathsBesideTheReport) {
    // The record takes the report's name with .json in place of .xlsx. A reissue inserts .reissued
    // before .xlsx.
    EXPECT_EQ(RecordPathOf("/rep/a_1.xlsx"), "/rep/a_1.json");
    EXPECT_EQ(ReissuedPathOf("/rep/a_1.json"), "/rep/a_1.reissued.xlsx");
}

}  // namespace
}  // namespace trelon::wizard::test
