/*
 * Drives the operator's side of a verification and checks what it leaves behind. SetUp writes the
 * settings text into the temporary folder, opens the link window on it, sends reports to a
 * temporary folder and hooks screenshots to the end of each run and to each report made.
 * StartFlowmeter finds the rig and walks the wizard pages to channel 1's flow rate;
 * FinishFlowmeter then only waits, pressing Next after each stop message until a done condition
 * holds. Reports reads back the workbooks and records written, and ExpectRunsOf compares each with
 * the runs the program kept in Records. Each step returns early on a fatal failure, so later steps
 * never act on a half-set window.
 */
#include "operator_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <algorithm>
#include <fstream>

#include "current_source.h"
#include "mb_link.h"
#include "port_frm.h"
#include "procedures.h"
#include "rep_frm.h"
#include "report_record.h"
#include "report_steps.h"
#include "sys_frm.h"
#include "tolerant_settings.h"

namespace trelon::wizard::test {

using trelon::test::WaitUntil;

const QString kVerifier = QStringLiteral("Иванов");
const QString kWorkplace = QStringLiteral("Стенд 2");
// Only the start of the message is fixed; FinishFlowmeter matches it with startsWith.
const QString kStopped = QStringLiteral("Процесс остановлен");

namespace {

// Short points, so that a channel takes seconds; the measuring still spans several exchanges
// of the line. The volume is accumulated once for the three columns (the workplace is not the
// metrologist's), long enough that the exchange in which the accumulation ends, seconds of
// the rig's time, stays a small part of it.
const char* const kSettings =
    "[MainForm]\nPlaceMetrolog=0\n"
    "[StabilFrm]\nPoint1=13\nPoint2=30\nPoint3=130\nCountStepSZ=10\nCountStepAvgRashod=30\n"
    "[PoverVFrm]\nRashod=250\nObjem=20\nCountStepSZ=10\n";

}  // namespace

void OperatorVerifies::TearDown() {
    window_.reset();
    RigSimulatorServer::TearDown();
}

std::string OperatorVerifies::SettingsText() const {
    return kSettings;
}

void OperatorVerifies::SetUp() {
    RigSimulatorServer::SetUp();
    if (HasFatalFailure()) return;
    const QString settings = dir_.filePath(QStringLiteral("ZRT.ini"));
    // The temporary stream is flushed and closed at the end of this statement, before the window
    // below opens the file.
    std::ofstream(settings.toStdString()) << SettingsText();
    window_ = std::make_unique<TLinkWindow>(settings, timeScale_, true);
    // Set after the window has read the settings, so the reports go to the temporary folder
    // whatever the file held; this is also the value a later save writes as RepPath.
    Form().Params().RepPath = reports_.path() + u'/';
    WatchForScreenshots();
}

void OperatorVerifies::Shot(const QString& what) {
    if (!TakesScreenshots()) return;
    const QString test =
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The counter is raised first and padded to two digits: the third shot "flowmeter" of test
    // AllFourChannelsOfAGoodFlowmeter is saved as
    // AllFourChannelsOfAGoodFlowmeter_03_flowmeter.png.
    const QString name =
        QStringLiteral("%1_%2_%3.png").arg(test).arg(++shots_, 2, 10, QChar(u'0')).arg(what);
    QDir().mkpath(QStringLiteral(LINK_SCREENSHOT_DIR));
    // A failed save is only an expectation, so the test goes on without its picture.
    EXPECT_TRUE(Form().grab().save(QStringLiteral(LINK_SCREENSHOT_DIR "/") + name))
        << name.toStdString();
}

void OperatorVerifies::WatchForScreenshots() {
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
    // An assertion here returns only from this function; SetUp still finishes, but the test is
    // already failed.
    ASSERT_NE(steps, nullptr);
    QObject::connect(steps, &TReportSteps::ReportMade, steps,
                     [this] { Shot(QStringLiteral("report") + ChannelSuffix()); });
}

QString OperatorVerifies::ChannelSuffix() {
    const int channel = Program().Context.Flowmeter().Values().CurrentChannel;
    // CurrentChannel counts from 0: channel 2 gives "_channel3"; a negative value, before the
    // flowmeter setup has read it, gives no suffix.
    return channel < 0 ? QString() : QStringLiteral("_channel%1").arg(channel + 1);
}

void OperatorVerifies::VerifyFlowmeter(TYesOperator& person) {
    StartFlowmeter();
    if (!HasFatalFailure()) FinishFlowmeter(person);
}

void OperatorVerifies::StartFlowmeter() {
    FindRig();
    if (!HasFatalFailure()) GoToFlowRate();
}

void OperatorVerifies::FindRig() {
    TMainForm& form = Form();
    TPortFrm* port = window_->Sys().AddFirstPort(LinePath());
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitUntil([port] { return port->IsOpen(); }));
    // The retries are set after the port opens and before the search, so the search already runs
    // with them.
    ASSERT_TRUE(port->Server()->SetRetries(trelon::test::kTolerantRetries));
    ASSERT_TRUE(window_->Search(port));
    ASSERT_EQ(window_->Sys().Devices().Count(), 4);
    // The search handed each device to its page: Next at once; the tabs only show them.
    ASSERT_TRUE(form.NextEnabled());
    auto* tabs = Control<QTabWidget>(form, "PgC");
    // Each tab is shown only for its screenshot, and the first tab is restored after.
    for (const char* tab : {"tsImr", "tsIpt", "tsUsi"}) {
        tabs->setCurrentWidget(Control<QWidget>(form, tab));
        Shot(QString::fromLatin1(tab));
    }
    tabs->setCurrentIndex(0);
    Shot(QStringLiteral("link_setup"));
}

void OperatorVerifies::GoToFlowRate(const std::function<void()>& onFlowmeterPage) {
    // A callback given marks the second flowmeter: the verifier and workplace chosen for the first
    // are kept, so they are not added again.
    const bool secondFlowmeter = bool(onFlowmeterPage);
    TMainForm& form = Form();
    Next(form);  // project setup: the names are chosen once, for the first flowmeter
    if (!secondFlowmeter) {
        const std::pair<const char*, const char*> names[] = {{"cbFIO", "btnAddFIO"},
                                                             {"cbPlace", "btnAddPlace"}};
        const QString texts[] = {kVerifier, kWorkplace};
        for (int k = 0; k < 2; ++k) {
            // The name is typed into the combo box and added with its button, as the operator
            // would.
            Control<QComboBox>(form, names[k].first)->setEditText(texts[k]);
            Control<QPushButton>(form, names[k].second)->click();
        }
    }
    Shot(QStringLiteral("project_setup"));
    Next(form);  // flowmeter
    // Next becomes enabled only once the page has done its own reading, so each Next waits for
    // that first.
    ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs));
    if (onFlowmeterPage) onFlowmeterPage();
    if (HasFatalFailure()) return;
    Shot(QStringLiteral("flowmeter"));
    Next(form);  // current outputs: the page calibrates the current slot on entering
    ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs))
        << form.Hint().toStdString();
    Next(form);  // flowmeter setup: into verification, channel 1
    ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs))
        << form.Hint().toStdString();
    auto* source = Control<QComboBox>(form, "cbxCurrent");
    source->setCurrentIndex(kInternalSlots);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted here to run the page's handler as a real choice would.
    emit source->activated(kInternalSlots);
    ASSERT_TRUE(Program().Context.Current().CurrentOutputUsed);
    Shot(QStringLiteral("flowmeter_setup"));
    Next(form);  // flow rate, then volume and report for each channel
}

void OperatorVerifies::FinishFlowmeter(TYesOperator& person) {
    TMainForm& form = Form();
    FinishFlowmeter(
        person, [&form] { return form.CurrentPage() == form.Page(TPageId::SysFrm); }, kFlowmeterMs);
    if (!HasFatalFailure()) Shot(QStringLiteral("next_flowmeter"));
}

void OperatorVerifies::FinishFlowmeter(TYesOperator& person, const std::function<bool()>& done,
                                       int waitMs) {
    TMainForm& form = Form();
    // A procedure that stops on its errors waits for the operator, who reads the message
    // and goes on with Next.
    qsizetype read = 0;
    // Only messages after read count, so a stop already answered with Next is not found again.
    const auto stopped = [&person, &read] {
        return std::any_of(person.Told.begin() + read, person.Told.end(),
                           [](const QString& text) { return text.startsWith(kStopped); });
    };
    for (int stops = 0; !done(); ++stops) {
        // At most eight stops for four channels; more means the wizard is going round without
        // finishing.
        ASSERT_LT(stops, 2 * kChannels) << person.Told.join(u'|').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return done() || stopped(); }, waitMs))
            << "hint: " << form.Hint().toStdString();
        // WaitUntil returns for either condition, so done is checked again before treating it as a
        // stop.
        if (done()) break;
        // Marks every message so far as read, so the next round looks only at what is told after
        // this stop.
        read = person.Told.size();
        stops_ << QStringLiteral("%1 %2").arg(form.CurrentPage()->GetFrameName(), ChannelSuffix());
        ASSERT_TRUE(WaitUntil([&form] { return form.NextEnabled(); }, kStepMs));
        Next(form);
    }
}

std::map<int, TChannelReport> OperatorVerifies::Reports() {
    std::map<int, TChannelReport> found;
    const QDir folder(reports_.path());
    // The channel digit is captured: "01_02_03_FZ544_105123_2.xlsx" gives channel 2.
    const QRegularExpression name(QStringLiteral(R"(^\d\d_\d\d_\d\d_FZ544_105123_(\d)\.xlsx$)"));
    const QStringList workbooks = folder.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    // Counts are expectations, not assertions, so the files present are still read and compared.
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
        // Only a workbook whose name matched and whose record could be read enters the map;
        // callers see any other as a short map.
        if (match.hasMatch() && read) found[match.captured(1).toInt()] = *read;
    }
    return found;
}

void OperatorVerifies::ExpectRunsOf(int channel, const TChannelReport& report) {
    SCOPED_TRACE(channel);
    const TVerificationRecords& kept = Program().Records;
    // Channels count from 1 here and from 0 in Records: channel 1 is index 0.
    const size_t ch = size_t(channel - 1);
    EXPECT_EQ(report.Identity.Channel, channel - 1);
    EXPECT_EQ(report.Project.Verifier, kVerifier);
    EXPECT_EQ(report.Project.Workplace, kWorkplace);
    EXPECT_TRUE(report.WithCurrent());
    // Asserted, so the dereferences below happen only when both the written and the kept runs
    // exist.
    ASSERT_TRUE(report.Flow && kept.Flow[ch]);
    ASSERT_TRUE(report.Volume && kept.Volume[ch]);
    EXPECT_EQ(report.Flow->Channel, channel - 1);
    EXPECT_EQ(report.Volume->Channel, channel - 1);
    EXPECT_EQ(report.Flow->Passed, kept.Flow[ch]->Passed);
    EXPECT_EQ(report.Volume->Passed, kept.Volume[ch]->Passed);
    // Three flow points and three volume columns are compared value for value.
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

void OperatorVerifies::ExpectEveryChannelPassed() {
    const std::map<int, TChannelReport> reports = Reports();
    // Checked first, so every channel is present before any is compared.
    ASSERT_EQ(reports.size(), size_t(kChannels));
    for (const auto& [channel, report] : reports) {
        ExpectRunsOf(channel, report);
        EXPECT_TRUE(report.Flow->Passed) << channel;
        EXPECT_TRUE(report.Volume->Passed) << channel;
    }
}

}  // namespace trelon::wizard::test
