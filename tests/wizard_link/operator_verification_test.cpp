// A whole verification as an operator does it, on the rig simulator through the real server:
// each channel's report and record are written with the values of that channel's runs; a
// channel that measures too much is reported as failed; a line cut in the middle of a run is
// survived.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "operator_fixture.h"
#include "procedures.h"
#include "verification_math.h"
#include "volume_verification.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

TEST_F(OperatorVerifies, AllFourChannelsOfAGoodFlowmeter) {
    TYesOperator person;
    VerifyFlowmeter(person);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(stops_.isEmpty()) << stops_.join(u'|').toStdString();
    ASSERT_TRUE(Program().Records.Calibrations[0] || Program().Records.Calibrations[1]);
    ExpectEveryChannelPassed();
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
    QObject scope;  // the connection ends with the test
    QObject::connect(&volume, &TVolumeVerification::ColumnStarted, &scope, [&](int column) {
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

// After flowmeter 105123 the operator writes another serial on the flowmeter page for the
// next one, starts it over and stops its first volume run, then presses Next: no protocol of
// the second flowmeter is written (none with the first one's volume), and the operator is
// told which verification to repeat.
TEST_F(OperatorVerifies, AnotherFlowmetersRunsNeverReachItsProtocol) {
    TYesOperator person;
    VerifyFlowmeter(person);
    if (HasFatalFailure()) return;
    const QDir folder(reports_.path());
    const QStringList first = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(first.size(), 2 * kChannels);

    constexpr quint32 kNextSerial = 205123;
    TFlowmeter& fz = Program().Context.Flowmeter();
    TVolumeVerification& volume = Program().Procedures.Volume();
    QObject scope;  // the connection ends with the test
    QObject::connect(&volume, &TVolumeVerification::ColumnStarted, &scope, [&](int column) {
        if (column == 0) Control<QPushButton>(*Form().Page(TPageId::PoverVFrm), "BtnStop")->click();
    });
    GoToFlowRate([&] {
        Control<QLineEdit>(Form(), "EdtNumbV")->setText(QString::number(kNextSerial));
        Control<QPushButton>(Form(), "btnWriteV")->click();
        ASSERT_TRUE(WaitUntil([&] { return fz.Values().SecondarySerial == kNextSerial; }, kStepMs));
    });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Form().CurrentPage() == Form().Page(TPageId::PoverVFrm) && !volume.IsBusy() &&
                   Form().NextEnabled();
        },
        kFlowmeterMs))
        << Form().Hint().toStdString();
    const qsizetype told = person.Told.size();
    Next(Form());  // the report page
    ASSERT_TRUE(WaitUntil([&] { return person.Told.size() > told; }, kStepMs));
    EXPECT_EQ(person.Told.back(),
              QStringLiteral("Поверка канала 1 этого прибора не доведена до конца: нет результатов "
                             "поверки по объему.\rПовторите поверку по объему."));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), first);
}

}  // namespace
}  // namespace trelon::wizard::test
