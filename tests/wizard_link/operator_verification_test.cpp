// A whole verification as an operator does it, on the rig simulator through the real server,
// with the rig and the wizard thirty times faster: the operator finds the devices, names the
// verifier and the workplace, lets the current output be calibrated, chooses the flowmeter's
// current slot and starts the flow-rate verification; from there the wizard runs every channel
// through flow rate, volume and report by itself, answered Yes and OK, and returns to the link
// setup page after the last one. Each channel's report and record are written with the values
// of that channel's runs; a channel that measures too much is reported as failed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "current_source.h"
#include "mb_link.h"
#include "port_frm.h"
#include "procedures.h"
#include "program_devices.h"
#include "rep_frm.h"
#include "report_record.h"
#include "report_steps.h"
#include "rigsim_fixture.h"
#include "scripted_operator.h"
#include "sys_frm.h"
#include "tolerant_settings.h"
#include "verification_math.h"
#include "volume_verification.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

constexpr double kScale = 30;
constexpr int kChannels = 4;
// The whole flowmeter takes about a minute; a loaded machine may take many times longer.
constexpr int kFlowmeterMs = 9 * 60 * 1000;
constexpr int kStepMs = 2 * 60 * 1000;
const QString kVerifier = QStringLiteral("Иванов");
const QString kWorkplace = QStringLiteral("Стенд 2");

// Short points, so that a channel takes seconds; the measuring still spans several exchanges
// of the line. The volume is accumulated once for the three columns (the workplace is not the
// metrologist's), long enough that the exchange in which the accumulation ends, seconds of
// the rig's time, stays a small part of it.
const char* const kSettings =
    "[MainForm]\nPlaceMetrolog=0\n"
    "[StabilFrm]\nPoint1=13\nPoint2=30\nPoint3=130\nCountStepSZ=10\nCountStepAvgRashod=30\n"
    "[PoverVFrm]\nRashod=250\nObjem=20\nCountStepSZ=10\n";
const QString kStopped = QStringLiteral("Процесс остановлен");

class OperatorVerifies : public RigSimulatorServer {
  protected:
    OperatorVerifies() : RigSimulatorServer(kScale) {}

    void SetUp() override {
        RigSimulatorServer::SetUp();
        if (HasFatalFailure()) return;
        const QString settings = dir_.filePath(QStringLiteral("ZRT.ini"));
        std::ofstream(settings.toStdString()) << kSettings;
        window_ = std::make_unique<TLinkWindow>(settings, kScale, true);
        Form().Params().RepPath = reports_.path() + u'/';
        WatchForScreenshots();
    }

    TMainForm& Form() { return window_->Form(); }
    TProgramDevices& Program() { return window_->Devices(); }

    // The window as it is shown now, in the build tree. Taken also from within a run's
    // signal, so it runs no events of its own.
    void Shot(const QString& what) {
        const QString test =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString name =
            QStringLiteral("%1_%2_%3.png").arg(test).arg(++shots_, 2, 10, QChar(u'0')).arg(what);
        QDir().mkpath(QStringLiteral(LINK_SCREENSHOT_DIR));
        EXPECT_TRUE(Form().grab().save(QStringLiteral(LINK_SCREENSHOT_DIR "/") + name))
            << name.toStdString();
    }

    // Every procedure page when its run ends, and the report page when its report is made.
    void WatchForScreenshots() {
        TProcedures& p = Program().Procedures;
        const std::pair<TProcedure*, QString> runs[] = {
            {&p.Calibration(), QStringLiteral("calibration")},
            {&p.Flow(), QStringLiteral("flow_rate")},
            {&p.Volume(), QStringLiteral("volume")}};
        for (const auto& [run, what] : runs)
            QObject::connect(run, &TProcedure::BusyChanged, run, [this, what](bool busy) {
                if (!busy) Shot(what + ChannelSuffix());
            });
        auto* steps = Form().Page(TPageId::RepFrm)->findChild<TReportSteps*>();
        ASSERT_NE(steps, nullptr);
        QObject::connect(steps, &TReportSteps::ReportMade, steps,
                         [this] { Shot(QStringLiteral("report") + ChannelSuffix()); });
    }
    // The channel, once the flowmeter setup has read it.
    QString ChannelSuffix() {
        const int channel = Program().Context.Flowmeter().Values().CurrentChannel;
        return channel < 0 ? QString() : QStringLiteral("_channel%1").arg(channel + 1);
    }

    // The operator's way from the link setup page to the flow-rate verification of channel 1;
    // from there the wizard goes on by itself until the link setup page shows again.
    void VerifyFlowmeter(TYesOperator& person) {
        StartFlowmeter();
        if (!HasFatalFailure()) FinishFlowmeter(person);
    }

    // Up to the start of channel 1's flow-rate verification.
    void StartFlowmeter() {
        TMainForm& form = Form();
        TPortFrm* port = window_->Sys().AddFirstPort(LinePath());
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(WaitUntil([port] { return port->IsOpen(); }));
        ASSERT_TRUE(port->Server()->SetRetries(trelon::test::kTolerantRetries));
        ASSERT_TRUE(window_->Search(port));
        ASSERT_EQ(window_->Sys().Devices().Count(), 4);
        // Each instrument tab takes the device found for it when the operator opens it.
        auto* tabs = Control<QTabWidget>(form, "PgC");
        for (const char* tab : {"tsImr", "tsIpt", "tsUsi"}) {
            tabs->setCurrentWidget(Control<QWidget>(form, tab));
            Shot(QString::fromLatin1(tab));
        }
        tabs->setCurrentIndex(0);
        Shot(QStringLiteral("link_setup"));

        Next(form);  // project setup
        const std::pair<const char*, const char*> names[] = {{"cbFIO", "btnAddFIO"},
                                                             {"cbPlace", "btnAddPlace"}};
        const QString texts[] = {kVerifier, kWorkplace};
        for (int k = 0; k < 2; ++k) {
            Control<QComboBox>(form, names[k].first)->setEditText(texts[k]);
            Control<QPushButton>(form, names[k].second)->click();
        }
        Shot(QStringLiteral("project_setup"));
        Next(form);  // flowmeter
        ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs));
        Shot(QStringLiteral("flowmeter"));
        Next(form);  // current outputs: the page calibrates the current slot on entering
        ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs))
            << form.Hint().toStdString();
        Next(form);  // flowmeter setup: into verification, channel 1
        ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs))
            << form.Hint().toStdString();
        auto* source = Control<QComboBox>(form, "cbxCurrent");
        source->setCurrentIndex(kInternalSlots);
        emit source->activated(kInternalSlots);
        ASSERT_TRUE(Program().Context.Current().CurrentOutputUsed);
        Shot(QStringLiteral("flowmeter_setup"));
        Next(form);  // flow rate, then volume and report for each channel
    }

    // The wizard goes on by itself until the link setup page shows again.
    void FinishFlowmeter(TYesOperator& person) {
        TMainForm& form = Form();
        // A procedure that stops on its errors waits for the operator, who reads the message
        // and goes on with Next.
        qsizetype read = 0;
        const auto stopped = [&person, &read] {
            return std::any_of(person.Told.begin() + read, person.Told.end(),
                               [](const QString& text) { return text.startsWith(kStopped); });
        };
        const auto linkSetup = [&form] { return form.CurrentPage() == form.Page(TPageId::SysFrm); };
        for (int stops = 0; !linkSetup(); ++stops) {
            ASSERT_LT(stops, 2 * kChannels) << person.Told.join(u'|').toStdString();
            ASSERT_TRUE(WaitUntil([&] { return linkSetup() || stopped(); }, kFlowmeterMs))
                << "hint: " << form.Hint().toStdString();
            if (linkSetup()) break;
            read = person.Told.size();
            stops_ << QStringLiteral("%1 %2").arg(form.CurrentPage()->GetFrameName(),
                                                  ChannelSuffix());
            ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs));
            Next(form);
        }
        Shot(QStringLiteral("next_flowmeter"));
    }

    // The records in the report folder by channel (from 1), each beside its report.
    std::map<int, TChannelReport> Reports() {
        std::map<int, TChannelReport> found;
        const QDir folder(reports_.path());
        const QRegularExpression name(
            QStringLiteral(R"(^\d\d_\d\d_\d\d_FZ544_105123_(\d)\.xlsx$)"));
        const QStringList workbooks = folder.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        EXPECT_EQ(workbooks.size(), kChannels) << workbooks.join(u' ').toStdString();
        EXPECT_EQ(folder.entryList({QStringLiteral("*.json")}, QDir::Files).size(), kChannels);
        for (const QString& workbook : workbooks) {
            const QRegularExpressionMatch match = name.match(workbook);
            EXPECT_TRUE(match.hasMatch()) << workbook.toStdString();
            QFile record(folder.filePath(RecordPathOf(workbook)));
            EXPECT_TRUE(record.open(QIODevice::ReadOnly)) << record.fileName().toStdString();
            QString error;
            std::optional<TChannelReport> read = ReadRecord(record.readAll(), error);
            EXPECT_TRUE(read) << error.toStdString();
            if (match.hasMatch() && read) found[match.captured(1).toInt()] = *read;
        }
        return found;
    }

    // The record holds the values of the channel's own runs, which the program kept.
    void ExpectRunsOf(int channel, const TChannelReport& report) {
        SCOPED_TRACE(channel);
        const TVerificationRecords& kept = Program().Records;
        const size_t ch = size_t(channel - 1);
        EXPECT_EQ(report.Identity.Channel, channel - 1);
        EXPECT_EQ(report.Project.Verifier, kVerifier);
        EXPECT_EQ(report.Project.Workplace, kWorkplace);
        EXPECT_TRUE(report.WithCurrent());
        ASSERT_TRUE(report.Flow && kept.Flow[ch]);
        ASSERT_TRUE(report.Volume && kept.Volume[ch]);
        EXPECT_EQ(report.Flow->Channel, channel - 1);
        EXPECT_EQ(report.Volume->Channel, channel - 1);
        EXPECT_EQ(report.Flow->Passed, kept.Flow[ch]->Passed);
        EXPECT_EQ(report.Volume->Passed, kept.Volume[ch]->Passed);
        for (size_t k = 0; k < 3; ++k) {
            const TFlowPoint &written = report.Flow->Points[k], &run = kept.Flow[ch]->Points[k];
            EXPECT_EQ(written.MeanError, run.MeanError) << "point " << k;
            EXPECT_EQ(written.CurrentError, run.CurrentError) << "point " << k;
            EXPECT_EQ(written.Samples.size(), run.Samples.size()) << "point " << k;
            const TVolumeColumn &column = report.Volume->Columns[k],
                                &accumulated = kept.Volume[ch]->Columns[k];
            EXPECT_EQ(column.VolumeError, accumulated.VolumeError) << "column " << k;
            EXPECT_EQ(column.MeasuredVolume, accumulated.MeasuredVolume) << "column " << k;
        }
    }

    QTemporaryDir reports_;
    std::unique_ptr<TLinkWindow> window_;
    int shots_ = 0;
    QStringList stops_;  // "<page> _channel<n>" where a procedure stopped on its errors
};

TEST_F(OperatorVerifies, AllFourChannelsOfAGoodFlowmeter) {
    TYesOperator person;
    VerifyFlowmeter(person);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(stops_.isEmpty()) << stops_.join(u'|').toStdString();
    ASSERT_TRUE(Program().Records.Calibrations[0] || Program().Records.Calibrations[1]);
    const std::map<int, TChannelReport> reports = Reports();
    ASSERT_EQ(reports.size(), size_t(kChannels));
    for (const auto& [channel, report] : reports) {
        ExpectRunsOf(channel, report);
        EXPECT_TRUE(report.Flow->Passed) << channel;
        EXPECT_TRUE(report.Volume->Passed) << channel;
    }
    // The operator was told of each report saved and, at the end, to connect the next
    // flowmeter; nothing else.
    ASSERT_EQ(person.Told.size(), kChannels + 1) << person.Told.join(u'|').toStdString();
    for (int channel = 1; channel <= kChannels; ++channel)
        EXPECT_TRUE(person.Told[channel - 1].startsWith(
            QStringLiteral("Отчет о поверке канала %1 сохранен").arg(channel)));
    EXPECT_EQ(person.Told.back(),
              QStringLiteral("Теперь подключите другой прибор и нажмите \"ОК\""));
}

// Channel 3 measures 1.5 % too much: its flow-rate verification stops on its errors, the
// operator goes on, and its report holds those errors with the failed verdict.
TEST_F(OperatorVerifies, AFailingChannelIsReportedFailedBesideThePassingOnes) {
    Command("fault fz fail 3");
    TYesOperator person;
    VerifyFlowmeter(person);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(stops_.isEmpty());
    for (const QString& stop : stops_)
        EXPECT_TRUE(stop.endsWith(QStringLiteral("_channel3"))) << stop.toStdString();
    const std::map<int, TChannelReport> reports = Reports();
    ASSERT_EQ(reports.size(), size_t(kChannels));
    for (const auto& [channel, report] : reports) {
        ExpectRunsOf(channel, report);
        const bool failing = channel == 3;
        EXPECT_EQ(report.Flow->Passed, !failing) << channel;
        // The errors that failed it are written: at least one point beyond the tolerance.
        const auto beyond = [](const TFlowPoint& point) {
            return point.MeanError && std::abs(*point.MeanError) > kFlowTolerance;
        };
        EXPECT_EQ(std::any_of(report.Flow->Points.begin(), report.Flow->Points.end(), beyond),
                  failing)
            << channel;
        if (!failing) {
            EXPECT_TRUE(report.Volume->Passed) << channel;
        }
    }
}

// The line is cut while channel 2's volume is accumulated: the run ends with the link's
// failure shown, nothing is reported for channel 2, and once the line is back the simulator
// is idle; the operator verifies the volume of channel 2 again and finishes.
TEST_F(OperatorVerifies, ALineCutInTheVolumeOfChannel2IsSurvived) {
    TYesOperator person;
    TVolumeVerification& volume = Program().Procedures.Volume();
    bool cut = false;
    QObject::connect(&volume, &TVolumeVerification::ColumnStarted, &volume, [&](int column) {
        if (cut || column < 0 || Program().Context.Flowmeter().Values().CurrentChannel != 1) return;
        cut = true;
        for (const char* device : {"fz", "imr", "ipt", "usi"})
            Command(std::string("fault ") + device + " silent");
    });
    StartFlowmeter();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return cut && !volume.IsBusy(); }, kFlowmeterMs));
    // The run ended on the devices' silence: the status line shows it, and the operator heard
    // of channel 1's report only.
    EXPECT_TRUE(Form().StatusText().endsWith(QStringLiteral("Прибор не отвечает")))
        << Form().StatusText().toStdString();
    EXPECT_EQ(person.Told.size(), 1) << person.Told.join(u'|').toStdString();
    EXPECT_EQ(Form().CurrentPage(), Form().Page(TPageId::PoverVFrm));
    const QDir folder(reports_.path());
    EXPECT_EQ(folder.entryList({QStringLiteral("*_2.*")}, QDir::Files), QStringList());

    Command("clear all");
    TFlowSimulator& imr = Program().Context.Simulator();
    EXPECT_TRUE(
        WaitUntil([&imr] { return imr.ReadImrStatus() && imr.Values().State == 0; }, kStepMs));
    Shot(QStringLiteral("line_back"));
    Control<QPushButton>(*Form().Page(TPageId::PoverVFrm), "BtnStart")->click();
    FinishFlowmeter(person);
    if (HasFatalFailure()) return;
    const std::map<int, TChannelReport> reports = Reports();
    ASSERT_EQ(reports.size(), size_t(kChannels));
    for (const auto& [channel, report] : reports) {
        ExpectRunsOf(channel, report);
        EXPECT_TRUE(report.Volume->Passed) << channel;
    }
}

}  // namespace
}  // namespace trelon::wizard::test
