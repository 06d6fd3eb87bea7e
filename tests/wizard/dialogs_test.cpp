// The log page, the countdown message, the parameters dialog, the version information and
// the command line.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "about_box.h"
#include "config_form.h"
#include "log_frame.h"
#include "message_box.h"
#include "pages.h"
#include "probe_pages.h"
#include "run_options.h"
#include "timer_form.h"
#include "ver_info.h"

namespace trelon::wizard::test {
namespace {

// Returns "<missing>" when the file can't be opened, so an absent file is told apart from an empty
// one.
QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<missing>");
}

// Looks up a child by object name and gives null if none matches; the type defaults to QWidget.
template <class T = QWidget>
T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

TEST(LogPage, AddsSavesAndClears) {
    // The stamps in the operator's language, as a Russian system writes them.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{before};
    QTemporaryDir dir;
    TLogFrm log;
    QString empty = dir.filePath(QStringLiteral("empty.txt"));
    // Saving an empty log succeeds, writes an empty file and accepts a null error pointer.
    ASSERT_TRUE(log.SaveToFile(empty, nullptr));
    EXPECT_EQ(ReadFile(empty), QString());

    log.AddLog(QStringLiteral("первая"));
    log.AddLog(QStringLiteral("3:Информация о приборе: Ок"));
    ASSERT_EQ(log.Count(), 2);
    // Stamps read as day.month.year hour:minute:second, with a four-digit year.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$)"))
                    .match(log.Stamp(0))
                    .hasMatch())
        << log.Stamp(0).toStdString();
    QString path = dir.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(log.SaveToFile(path, nullptr));
    // Each entry is written as stamp, tab, text and newline, in order. The text is kept as given,
    // including a leading "3:".
    EXPECT_EQ(ReadFile(path), log.Stamp(0) + QStringLiteral("\tпервая\n") + log.Stamp(1) +
                                  QStringLiteral("\t3:Информация о приборе: Ок\n"));

    QString error;
    // A folder that doesn't exist makes saving fail and fills in the reason.
    EXPECT_FALSE(log.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/log.txt")), &error));
    EXPECT_FALSE(error.isEmpty());

    Child<QPushButton>(&log, "btnClear")->click();
    EXPECT_EQ(log.Count(), 0);
}

// The countdown is driven by calling Tick, one second each; focus changes arrive as the
// events the window system would send.
void SendFocus(QWidget* w, QEvent::Type type, Qt::FocusReason reason) {
    // sendEvent delivers at once, so the widget has reacted by the time the next line runs.
    QFocusEvent event(type, reason);
    QApplication::sendEvent(w, &event);
}

// Three ticks count 3 → 0 and show each value in the OK caption; reaching zero accepts and hides
// the box.
TEST(TimedMessage, CountsDownAndPressesOk) {
    TTimerForm box(3, QStringLiteral("Поверка"), QStringLiteral("Текст"));
    box.show();
    QStringList captions{box.OkCaption()};
    for (int i = 0; i < 3; ++i) {
        box.Tick();
        captions << box.OkCaption();
    }
    EXPECT_EQ(captions, QStringList({"Ok (3) секунд...", "Ok (2) секунд...", "Ok (1) секунд...",
                                     "Ok (0) секунд..."}));
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

// One tick, then the action, then three more ticks. Clicks, a Tab into Cancel or OK losing focus
// to a mouse click stop the count at 2 with a plain caption and leave the box open. Focus moved by
// window activation or by the program does not stop it, so the count runs out and accepts.
TEST(TimedMessage, OnlyTheOperatorStopsTheCountdown) {
    struct {
        const char* Name;
        std::function<void(TTimerForm&)> Act;
        bool Stops;
    } cases[] = {
        {"click on the text",
         [](TTimerForm& b) { QTest::mouseClick(Child(&b, "lblText"), Qt::LeftButton); }, true},
        {"click on the window", [](TTimerForm& b) { QTest::mouseClick(&b, Qt::LeftButton); }, true},
        {"Tab to Отмена",
         [](TTimerForm& b) {
             SendFocus(Child(&b, "btnCancel"), QEvent::FocusIn, Qt::TabFocusReason);
         },
         true},
        {"OK loses the focus to a click",
         [](TTimerForm& b) {
             SendFocus(Child(&b, "btnOk"), QEvent::FocusOut, Qt::MouseFocusReason);
         },
         true},
        {"another window becomes active",
         [](TTimerForm& b) {
             SendFocus(Child(&b, "btnOk"), QEvent::FocusOut, Qt::ActiveWindowFocusReason);
         },
         false},
        {"the program moves the focus",
         [](TTimerForm& b) {
             SendFocus(Child(&b, "btnCancel"), QEvent::FocusIn, Qt::OtherFocusReason);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A box with an empty caption still counts down.
        TTimerForm box(3, {}, QStringLiteral("Текст"));
        box.show();
        box.Tick();
        c.Act(box);
        box.Tick();
        box.Tick();
        box.Tick();
        if (c.Stops) {
            EXPECT_EQ(box.OkCaption(), QStringLiteral("Ok"));
            EXPECT_EQ(box.SecondsLeft(), 2);
            EXPECT_TRUE(box.isVisible());  // waits for the operator
        } else {
            EXPECT_FALSE(box.isVisible());
            EXPECT_EQ(box.result(), QDialog::Accepted);
        }
    }
}

// The form is built with time scale 1000, so the 3-second countdown runs out quickly and
// ShowTimedMessage returns true. The second call is closed with Cancel instead and returns false.
TEST(TimedMessage, ModalRunReturnsHowItClosedAndCountsAsAWait) {
    QTemporaryDir dir;
    QStringList journal;
    TMainForm form(ProbeTable(journal), {dir.filePath(QStringLiteral("ZRT.ini")), dir.path(),
                                         1000.0});  // a second lasts 1 ms
    EXPECT_TRUE(ShowTimedMessage(3, QStringLiteral("Поверка"), QStringLiteral("Готово")));

    int depthInside = 0;
    // ShowTimedMessage blocks in its own event loop, so this zero timer fires while the modal box
    // is up. It records the wait depth there and clicks Cancel.
    QTimer::singleShot(0, [&] {
        depthInside = form.Waits().Depth();
        Child<QPushButton>(QApplication::activeModalWidget(), "btnCancel")->click();
    });
    EXPECT_FALSE(ShowTimedMessage(1000, {}, QStringLiteral("Отменить?")));
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(form.Waits().Depth(), 0);
}

// The parameters dialog on its own parameters, with messages recorded.
class Parameters : public ::testing::Test {
  protected:
    // params_ is declared before dialog_, so it exists when the dialog takes it. The captured
    // handler collects every message shown, and the destructor puts back the previous handler.
    Parameters() : dialog_(params_) {
        previous_ = SetMessageHandler([this](QWidget*, const QString& t) { messages_ << t; });
        params_.FullLog = false;
        params_.RepPath = QStringLiteral("/old/");
        dialog_.show();
    }
    ~Parameters() override { SetMessageHandler(previous_); }
    void Fill(const QString& path, bool fullLog) {
        Child<QLineEdit>(&dialog_, "Edit1")->setText(path);
        Child<QCheckBox>(&dialog_, "chbFullLog")->setChecked(fullLog);
    }
    void Press(const char* button) { Child<QPushButton>(&dialog_, button)->click(); }
    QString Edit() { return Child<QLineEdit>(&dialog_, "Edit1")->text(); }

    TProgramParams params_;
    TConfigForm dialog_;
    QStringList messages_;
    TMessageHandler previous_;
    QTemporaryDir dir_;
};

// Save trims the spaces around the path, checks that the folder exists and appends a slash. It
// stores the path and the full-log flag, then closes without any message.
TEST_F(Parameters, ShowsTheParametersAndSavesAnExistingFolderWithASlash) {
    EXPECT_EQ(Edit(), QStringLiteral("/old/"));
    Fill(QStringLiteral("  ") + dir_.path() + QStringLiteral(" "), true);
    Press("btnSave");
    EXPECT_EQ(Edit(), dir_.path() + u'/');
    EXPECT_EQ(params_.RepPath, dir_.path() + u'/');
    EXPECT_TRUE(params_.FullLog);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(messages_.isEmpty());
}

// Both an empty path and a missing folder are refused by either button. One message quotes the
// path as shown, the dialog stays open, and the parameters keep their old values.
TEST_F(Parameters, EitherButtonRefusesAFolderThatDoesNotExist) {
    const std::pair<const char*, bool> buttons[] = {{"btnSave", true}, {"btnCancel", false}};
    for (const auto& [button, addsSlash] : buttons)
        for (QString path : {QStringLiteral(""), dir_.filePath(QStringLiteral("missing"))}) {
            SCOPED_TRACE(button);
            messages_.clear();
            Fill(path, true);
            Press(button);
            // Save shows its appended slash even when refusing, for example ".../missing/". An
            // empty path stays empty.
            const QString shown = addsSlash && !path.isEmpty() ? path + u'/' : path;
            EXPECT_EQ(Edit(), shown);
            EXPECT_EQ(messages_,
                      QStringList{QStringLiteral("Указанный путь \"") + shown +
                                  QStringLiteral("\" не существует.\nУкажите "
                                                 "правильный каталог в \"настройках\"")});
            EXPECT_TRUE(dialog_.isVisible());
            EXPECT_EQ(params_.RepPath, QStringLiteral("/old/"));
            EXPECT_FALSE(params_.FullLog);
        }
}

// Cancel with an existing folder also stores the values and closes, but without the slash.
TEST_F(Parameters, CancelTakesOverAnExistingFolderAsTyped) {
    Fill(dir_.path(), true);
    Press("btnCancel");
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(params_.RepPath, dir_.path());  // as typed: the slash is added by Save only
    EXPECT_TRUE(params_.FullLog);
}

TEST(VersionInfo, ComesFromTheBuild) {
    TVerInfoRes built;
    // A default-built object reads the values compiled into the build; an unknown item yields an
    // empty string.
    EXPECT_EQ(built.Item(QStringLiteral("ProductName")), QStringLiteral("Metrovik"));
    EXPECT_TRUE(built.Item(QStringLiteral("FileVersion")).startsWith(WIZARD_PROJECT_VERSION));
    EXPECT_EQ(built.Item(QStringLiteral("NoSuchItem")), QString());

    // The second list supplies the flags that follow the version, joined with single spaces.
    TVerInfoRes info({{QStringLiteral("ProductName"), QStringLiteral("P")},
                      {QStringLiteral("FileVersion"), QStringLiteral("1.2.3")},
                      {QStringLiteral("LegalCopyright"), QStringLiteral("L")},
                      {QStringLiteral("Comments"), QStringLiteral("C")}},
                     {QStringLiteral("Pre-release"), QStringLiteral("Debug")});
    TAboutBox box(info);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе \"Metrovik\""));
    EXPECT_EQ(Child<QLabel>(&box, "Version")->text(),
              QStringLiteral("Версия: 1.2.3 Pre-release Debug"));
    EXPECT_TRUE(Child<QLabel>(&box, "ProductName")->font().bold());
    // These labels carry their items' one-character texts as given.
    for (const char* label : {"Copyright", "Comments"})
        EXPECT_EQ(Child<QLabel>(&box, label)->text().size(), 1) << label;
}

// Options are accepted both as "--name value" and as "--name=value". The time scale must be a
// positive finite number. Any refusal gives no options, exit code 2 and an error text. --help
// gives no options with exit code 0, yet still leaves text in error.
TEST(RunOptions, ReadsConfigAndTimeScale) {
    struct {
        QStringList Args;
        bool Ok;
        int ExitCode;
        QString Config;
        double Scale;
    } cases[] = {
        {{}, true, 0, {}, 1.0},
        {{"--config", "/tmp/a.ini", "--time-scale", "20"}, true, 0, "/tmp/a.ini", 20.0},
        {{"--time-scale=0.5"}, true, 0, {}, 0.5},
        {{"--time-scale", "0"}, false, 2, {}, 0},
        {{"--time-scale", "-3"}, false, 2, {}, 0},
        {{"--time-scale", "fast"}, false, 2, {}, 0},
        {{"--time-scale", "inf"}, false, 2, {}, 0},
        {{"--config"}, false, 2, {}, 0},
        {{"--bogus"}, false, 2, {}, 0},
        {{"extra"}, false, 2, {}, 0},
        {{"--help"}, false, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        QString error;
        int exitCode = -1;
        // The program name is prepended as the first argument, as on a real command line.
        auto options = ParseRunOptions(QStringList{"metrovik"} + c.Args, error, exitCode);
        EXPECT_EQ(options.has_value(), c.Ok);
        EXPECT_EQ(exitCode, c.ExitCode);
        if (options) {
            EXPECT_EQ(options->ConfigPath, c.Config);
            EXPECT_DOUBLE_EQ(options->TimeScale, c.Scale);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(RunOptions, ReportFromTakesItsTemplateAndOutput) {
    QString error;
    int exitCode = -1;
    auto options = ParseRunOptions({"metrovik", "--report-from", "/r/a.json", "--template",
                                    "/t/lab.xltx", "--out", "/o/b.xlsx"},
                                   error, exitCode);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->ReportFrom, "/r/a.json");
    EXPECT_EQ(options->ReportTemplate, "/t/lab.xltx");
    EXPECT_EQ(options->ReportOut, "/o/b.xlsx");
    // --out without --report-from is refused with exit code 2.
    EXPECT_FALSE(ParseRunOptions({"metrovik", "--out", "/o/b.xlsx"}, error, exitCode));
    EXPECT_EQ(exitCode, 2);

    // The QByteArrays own writable buffers, so their data() pointers serve as an argv. The check
    // also recognises the "--report-from=" form.
    QByteArray program("metrovik"), from("--report-from=/r/a.json"), other("--config");
    char* withReport[] = {program.data(), other.data(), from.data()};
    char* without[] = {program.data(), other.data()};
    EXPECT_TRUE(WantsReportFrom(3, withReport));
    EXPECT_FALSE(WantsReportFrom(2, without));
}

}  // namespace
}  // namespace trelon::wizard::test
