// A channel verified on the rig's model and then reported, as the wizard does it: channel 1
// of a flowmeter with a slot current output passes the verification by flow rate and by
// volume, and the report folder then holds "yy_mm_dd_FZ544_<serial>_1.xlsx" with its record.
// check_report.py (run by ctest after this test) reads the workbook with openpyxl and
// compares its cells with the values of the record.
#include <QDir>
#include <QFile>

#include "current_source.h"
#include "procedures.h"
#include "report_maker.h"
#include "rig_devices_fixture.h"
#include "scripted_dialogs.h"

namespace trelon::wizard::test {
namespace {

class ReportAfterAVerifiedChannel : public RigDevices {
  protected:
    void SetUp() override {
        RigDevices::SetUp();
        clock_.SetExchangeMs(50);
        procedures_.Flow().SetSettings({13.0, 30.0, 130.0, 2, 5});
        procedures_.Volume().Settings() = {250.0, 2.0, 5};
        for (TProcedure* run : {static_cast<TProcedure*>(&procedures_.Flow()),
                                static_cast<TProcedure*>(&procedures_.Volume())}) {
            run->Options().PlaceMetrolog = false;
            run->Options().ReportFolder = folder_ + u'/';
        }
    }

    const QString folder_ = QStringLiteral(TRELON_VERIFIED_REPORT_DIR);
    TScriptedDialogs dialogs_;
    TVerificationRecords records_;
    TProcedures procedures_{context_, records_, dialogs_};
};

TEST_F(ReportAfterAVerifiedChannel, TheFolderHoldsTheWorkbookAndItsRecord) {
    QDir(folder_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder_));
    ASSERT_TRUE(fz_.ReadSecondarySerial() && fz_.ReadPrimarySerial() && fz_.ReadChannelCount() &&
                fz_.SetChannel(0) && fz_.ReadCurrentChannel() && fz_.ReadSlots());
    fz_.SetModelSuffix(QStringLiteral("544"));
    ASSERT_EQ(context_.SelectCurrentSource(kInternalSlots), QString());
    context_.Project() = {QStringLiteral("Петрова Е. В."), QStringLiteral("Стенд 1")};

    ASSERT_TRUE(procedures_.Flow().Run());
    ASSERT_TRUE(procedures_.Volume().Start());
    ASSERT_TRUE(records_.Flow[0] && records_.Flow[0]->Passed);
    ASSERT_TRUE(records_.Volume[0] && records_.Volume[0]->Passed);

    TReportMaker maker(context_, records_, procedures_);
    TReportOptions options;
    options.Now = QDateTime::currentDateTime();
    options.ReportFolder = folder_;
    options.TemplateFolders = {QStringLiteral(TRELON_BIN_DIR)};
    const TReportResult result = maker.Make(options);
    ASSERT_TRUE(result.Saved) << result.Message.toStdString();

    const QString name = options.Now.date().toString(QStringLiteral("yy_MM_dd")) +
                         QStringLiteral("_FZ544_") + QString::number(fz_.Values().SecondarySerial) +
                         QStringLiteral("_1");
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files, QDir::Name),
              QStringList({name + QStringLiteral(".json"), name + QStringLiteral(".xlsx")}));
    EXPECT_EQ(result.Path, QDir(folder_).filePath(name + QStringLiteral(".xlsx")));
}

}  // namespace
}  // namespace trelon::wizard::test
