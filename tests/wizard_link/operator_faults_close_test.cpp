// The operator closes the main window in the middle of a procedure, on a settings file an
// older program left behind and a damaged disk cut short: the close waits for the run's
// outermost wait, the simulator is left idle, the flowmeter back in working mode, nothing is
// reported, and the settings are saved with every line the program does not own kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>

#include "codepage.h"
#include "flow_verification.h"
#include "ini_file.h"
#include "operator_fixture.h"
#include "procedures.h"
#include "volume_verification.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

// Lines the program does not own, as the old program wrote them: Windows line ends and
// Russian in Windows-1251. Each must come back byte for byte.
const char* const kForeignLines[] = {
    "; Настройки поверочной установки",
    "Version=3.2.1",
    "[Стенд]",
    "Заводской номер=17",
    "Оператор=Сидоров",
    "[StabilFrm]",  // a section the program owns, with a key it does not know
    "Точность=0,5",
};

// The old file: the short points the scenario needs, values that cannot be read or are out
// of range, a line of binary junk, and a last line cut in half.
std::string OldSettings() {
    const std::string text =
        "; Настройки поверочной установки\r\n"
        "[MainForm]\r\nVersion=3.2.1\r\nFullLog=да\r\nPlaceMetrolog=0\r\nDialogDelay=-7\r\n"
        "[SetupFrm]\r\nFIOCOUNT=2\r\nFIO1=Петров\r\nFIO2=Иванов\r\nCurFIO=7\r\n"
        "PLACECOUNT=x\r\n"
        "[Стенд]\r\nЗаводской номер=17\r\nОператор=Сидоров\r\n"
        "[StabilFrm]\r\nPoint1=13\r\nPoint2=30\r\nPoint3=130\r\nCountStepSZ=10\r\n"
        "CountStepAvgRashod=30\r\nТочность=0,5\r\n"
        "[PoverVFrm]\r\nRashod=250\r\nObjem=20\r\nCountStepSZ=1O\r\n";
    std::string bytes = Utf8ToCp1251(text);
    bytes += std::string("\x01\x00\xFF\xFE junk\x00\r\n", 12);
    bytes += "[UsiFrm]\r\nCan";
    return bytes;
}

std::string FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Where in the run the operator closes the window: the moment is armed on the program's
// procedures and calls close once when it comes.
struct TMoment {
    const char* Name;
    // The connection made ends with scope.
    std::function<void(TProgramDevices&, QObject& scope, std::function<void()>)> Arm;
};

const TMoment kMoments[] = {
    {"FlowRatePoint",
     [](TProgramDevices& program, QObject& scope, std::function<void()> close) {
         TFlowVerification& flow = program.Procedures.Flow();
         QObject::connect(&flow, &TFlowVerification::PointStarted, &scope, [close](int point) {
             if (point == 1) close();
         });
     }},
    {"VolumeAccumulation",
     [](TProgramDevices& program, QObject& scope, std::function<void()> close) {
         TVolumeVerification& volume = program.Procedures.Volume();
         QObject::connect(&volume, &TVolumeVerification::ColumnStarted, &scope,
                          [close](int column) {
                              if (column == 0) close();
                          });
     }},
};

class OperatorClosesTheWindow : public OperatorVerifies {
  protected:
    std::string SettingsText() const override { return OldSettings(); }

    void CloseAt(const TMoment& moment);
    // The rig's own account of a device.
    std::string Status(const char* device) {
        return sim_->Command(std::string("status ") + device).Text;
    }
};

// The operator starts the flowmeter and closes the window at the moment.
void OperatorClosesTheWindow::CloseAt(const TMoment& moment) {
    SCOPED_TRACE(moment.Name);
    TYesOperator person;
    TMainForm& form = Form();
    // The old file's names and values are read; what cannot be read takes its default.
    EXPECT_FALSE(form.Params().PlaceMetrolog);
    EXPECT_FALSE(form.Params().FullLog);
    EXPECT_EQ(form.Params().DialogDelay, 1);

    bool requested = false;
    QStringList order;  // what happened once the close was asked for
    QObject scope;      // the connections below end with this function
    moment.Arm(Program(), scope, [&] {
        if (requested) return;
        requested = true;
        order << QStringLiteral("close asked");
        // As the title bar's button: a request that arrives while the run waits.
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    });
    for (TProcedure* run : {static_cast<TProcedure*>(&Program().Procedures.Flow()),
                            static_cast<TProcedure*>(&Program().Procedures.Volume())})
        QObject::connect(run, &TProcedure::BusyChanged, &scope, [&](bool busy) {
            if (requested && !busy)
                order << (form.isVisible() ? QStringLiteral("run ended, window shown")
                                           : QStringLiteral("run ended, window gone"));
        });
    StartFlowmeter();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return requested && !form.isVisible(); }, kFlowmeterMs))
        << "hint: " << form.Hint().toStdString();
    EXPECT_EQ(order, QStringList({QStringLiteral("close asked"),
                                  QStringLiteral("run ended, window shown")}));
    EXPECT_FALSE(form.IsClosing());

    // The simulation was stopped and the flowmeter told to work again; nothing reported.
    const std::string imr = Status("imr"), fz = Status("fz");
    EXPECT_NE(imr.find("state 0,"), std::string::npos) << imr;
    EXPECT_NE(fz.find("mode working"), std::string::npos) << fz;
    EXPECT_EQ(fz.find("asked"), std::string::npos) << fz;
    EXPECT_EQ(QDir(reports_.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(person.Told.isEmpty()) << person.Told.join(u'|').toStdString();

    // Saved: every line the program does not own as it was, the names still in the old code
    // page, the operator's new name among them.
    const std::string saved = FileBytes(window_->SettingsPath());
    for (const char* line : kForeignLines)
        EXPECT_NE(saved.find(Utf8ToCp1251(line) + "\r\n"), std::string::npos) << line;
    EXPECT_NE(saved.find(std::string("\x01\x00\xFF\xFE junk\x00\r\n", 12)), std::string::npos);
    EXPECT_NE(saved.find("RepPath="), std::string::npos);
    TIniFile ini;
    ini.LoadFromFileBytes(saved);
    EXPECT_EQ(ini.ReadString("SetupFrm", "FIO1", ""), "Петров");
    EXPECT_EQ(ini.ReadString("SetupFrm", "FIO2", ""), "Иванов");
    EXPECT_EQ(ini.ReadString("SetupFrm", "FIOCOUNT", ""), "2");  // kVerifier was there already
    EXPECT_EQ(ini.ReadString("SetupFrm", "PLACE1", ""), kWorkplace.toStdString());
    EXPECT_NE(saved.find(Utf8ToCp1251("PLACE1=" + kWorkplace.toStdString()) + "\r\n"),
              std::string::npos);
    EXPECT_FALSE(IsValidUtf8(saved));
    // The line cut in half stays, ended now that the program's new sections follow it.
    EXPECT_NE(saved.find("\r\nCan\r\n"), std::string::npos);
}

TEST_F(OperatorClosesTheWindow, WhileAFlowRatePointIsMeasured) {
    CloseAt(kMoments[0]);
}

TEST_F(OperatorClosesTheWindow, WhileTheVolumeIsAccumulated) {
    CloseAt(kMoments[1]);
}

}  // namespace
}  // namespace trelon::wizard::test
