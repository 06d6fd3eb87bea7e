// The main window: its pages, the page list, navigation, page-switch messages and the
// names of its controls.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "about_box.h"
#include "config_form.h"
#include "controls.h"
#include "log_frame.h"
#include "page_messages.h"
#include "pages.h"
#include "probe_pages.h"
#include "program_devices.h"
#include "timer_form.h"
#include "ver_info.h"
#include "wait_tracker.h"

namespace trelon::wizard::test {
namespace {

// The tab widget is looked up by its component name; tests dereference the result directly, so
// renaming it makes them crash rather than fail.
QTabWidget* Tabs(TMainForm& form) {
    return form.findChild<QTabWidget*>(QStringLiteral("PgC"));
}

// Enables both navigation actions and runs one of them.
void Press(TMainForm& form, const char* action) {
    // Both actions are enabled first, so a press moves through the list whatever enabled state the
    // previous page left behind.
    form.SetNextEnabled(true);
    form.SetPrevEnabled(true);
    form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

TEST(MainForm, ProgramPagesHaveTheirNamesCaptionsAndPlaces) {
    QTemporaryDir dir;
    TProgramDevices devices;
    // The form gets the real program pages, with its settings file and data folder inside a
    // temporary folder, so the test writes nothing outside it.
    TMainForm form(ProgramPages(devices.Context, devices.Dialogs, devices.Procedures),
                   {dir.filePath(QStringLiteral("ZRT.ini")), dir.path()});
    // Each id is paired with its frame name and caption; the simulator page and the log page share
    // the frame name "BaseFrm", so a frame name alone cannot tell them apart.
    struct {
        TPageId Id;
        const char* Name;
        const char* Caption;
    } pages[] = {
        {TPageId::SysFrm, "Setup links", "Настройки связи"},
        {TPageId::SetupFrm, "SetupFrm", "Настройки проекта"},
        {TPageId::FzFrm, "FzMain", "Расходомер - общие"},
        {TPageId::CalibFrm, "Periphery setup", "Настройка периферии"},
        {TPageId::SetFzFrm, "Setup FZ", "Настройка расходомера"},
        {TPageId::StabilFrm, "StabilFrm", "Поверка по расходу"},
        {TPageId::PoverVFrm, "PoverVFrm", "Поверка по объему"},
        {TPageId::RepFrm, "RefFrm", "Фрейм отчета"},
        {TPageId::ShiftZFrm, "CalibZero", "Калибровка нуля"},
        {TPageId::ImrFrm, "BaseFrm", "Базовый фрейм"},
        {TPageId::IptFrm, "IptFrm", "Фрейм ИПТ"},
        {TPageId::UsiFrm, "UsiFrm", "Фрейм УСИ"},
        {TPageId::PrizmFrm, "PrizmFrm", "Фрейм настройки призм"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(form.Page(p.Id)->GetFrameName(), QString::fromUtf8(p.Name));
        EXPECT_EQ(form.Page(p.Id)->GetCaption(), QString::fromUtf8(p.Caption));
    }
    EXPECT_EQ(form.LogPage()->GetFrameName(), QStringLiteral("BaseFrm"));
    // The page list holds eight wizard pages in Next order; the simulator, current meter, pulse
    // counter, prism and zero-offset pages are absent from it.
    EXPECT_EQ(form.PageListTexts(),
              QStringList({"Настройки связи", "Настройки проекта", "Расходомер - общие",
                           "Настройка периферии", "Настройка расходомера", "Поверка по расходу",
                           "PoverVFrm", "RepFrm"}));
    EXPECT_EQ(form.CurrentPage(), form.Page(TPageId::SysFrm));
    // Tab 0 shows the caption of the current wizard page, which is the links page at start-up.
    EXPECT_EQ(Tabs(form)->tabText(0), QStringLiteral("Настройки связи"));

    // Each tab page sits on its tab; every page has the window as an ancestor, so none can
    // turn into a window of its own.
    const std::pair<TPageId, const char*> tabs[] = {{TPageId::ImrFrm, "tsImr"},
                                                    {TPageId::IptFrm, "tsIpt"},
                                                    {TPageId::UsiFrm, "tsUsi"},
                                                    {TPageId::PrizmFrm, "tsPrizm"}};
    for (const auto& [id, tab] : tabs)
        EXPECT_EQ(form.Page(id)->parentWidget()->objectName(), QString::fromLatin1(tab));
    EXPECT_EQ(form.LogPage()->parentWidget()->objectName(), QStringLiteral("tsLog"));
    // Every page must have the window as an ancestor; a widget without a parent would show as a
    // window of its own.
    for (const auto& p : pages) EXPECT_TRUE(form.isAncestorOf(form.Page(p.Id))) << p.Name;
}

TEST(MainForm, NextAndPrevWalkTheListAndReenterAtBothEnds) {
    // The probe window records each page call as "Frame.Call" in Journal, and Calls filters that
    // record for one call name.
    TProbeWindow w;
    TMainForm& form = w.Form();
    auto* stack = form.findChild<QStackedWidget*>(QStringLiteral("pnlFrame"));
    const QStringList order = {"SysFrm",   "SetupFrm",  "FzFrm",     "CalibFrm",
                               "SetFzFrm", "StabilFrm", "PoverVFrm", "RepFrm"};
    EXPECT_EQ(w.Calls("Enter"), QStringList{"SysFrm"});  // entered once at start-up

    w.Journal.clear();
    // The loop starts at 1 because the first page is already current; each Next moves one row and
    // must switch the stacked widget and tab 0's text, which on probe pages is the frame name plus
    // " caption".
    for (int i = 1; i < order.size(); ++i) {
        Press(form, "actNext");
        EXPECT_EQ(form.SelectedIndex(), i);
        EXPECT_EQ(form.CurrentPage()->GetFrameName(), order[i]);
        EXPECT_EQ(stack->currentWidget(), form.CurrentPage());
        EXPECT_EQ(Tabs(form)->tabText(0), order[i] + QStringLiteral(" caption"));
    }
    // Next on the last page does not move, but it enters that page again, so the Enter record
    // holds the seven later pages plus RepFrm a second time.
    Press(form, "actNext");  // at the last page
    EXPECT_EQ(form.CurrentPage()->GetFrameName(), QStringLiteral("RepFrm"));
    EXPECT_EQ(w.Calls("Enter"), order.mid(1) + QStringList{"RepFrm"});

    w.Journal.clear();
    // Eight presses from RepFrm: seven walk back to SysFrm, entering PoverVFrm through SysFrm, and
    // the eighth enters SysFrm again, which is what back plus SysFrm spells out.
    for (int i = 0; i < order.size(); ++i) Press(form, "ActPrev");  // the last one at the first
    EXPECT_EQ(form.CurrentPage()->GetFrameName(), QStringLiteral("SysFrm"));
    QStringList back = order.mid(0, order.size() - 1);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(w.Calls("Enter"), back + QStringList{"SysFrm"});
}

TEST(MainForm, ShowPageSwitchesListedPagesActivatesInstrumentTabsAndIgnoresOthers) {
    TProbeWindow w;
    TMainForm& form = w.Form();
    w.Journal.clear();

    form.ShowPage(form.Page(TPageId::PoverVFrm));
    EXPECT_EQ(form.CurrentPage(), form.Page(TPageId::PoverVFrm));
    // PoverVFrm is row 6 of the eight-row list, counting from 0.
    EXPECT_EQ(form.SelectedIndex(), 6);

    // An instrument page only brings its tab to the front and is entered; the current wizard page
    // stays PoverVFrm.
    form.ShowPage(form.Page(TPageId::IptFrm));
    EXPECT_EQ(Tabs(form)->currentWidget()->objectName(), QStringLiteral("tsIpt"));
    EXPECT_EQ(form.CurrentPage(), form.Page(TPageId::PoverVFrm));

    // Entering a wizard page brings the main tab back.
    form.ShowPage(form.Page(TPageId::SetupFrm));
    EXPECT_EQ(Tabs(form)->currentIndex(), 0);

    // Neither the zero-offset page nor the utility pages are in the list.
    for (TBaseFrame* page : {form.Page(TPageId::ShiftZFrm), form.Page(TPageId::PrizmFrm),
                             static_cast<TBaseFrame*>(form.LogPage())})
        form.ShowPage(page);
    EXPECT_EQ(form.CurrentPage(), form.Page(TPageId::SetupFrm));
    EXPECT_EQ(Tabs(form)->currentIndex(), 0);
    EXPECT_EQ(w.Journal, QStringList({"PoverVFrm.Enter", "IptFrm.Enter", "SetupFrm.Enter"}));
}

// Each message must switch to its page only after it has been delivered and no wait is active.
TEST(MainForm, PageMessagesSwitchPagesWhenTheEventLoopRunsOutsideAnyWait) {
    struct {
        TPageMessage Message;
        TPageId Page;
    } cases[] = {{pmShowStabil, TPageId::StabilFrm},
                 {pmShowPoverV, TPageId::PoverVFrm},
                 {pmShowRep, TPageId::RepFrm},
                 {pmShowSysFrm, TPageId::SysFrm}};
    TProbeWindow w;
    TMainForm& form = w.Form();
    for (const auto& c : cases) {
        TBaseFrame* before = form.CurrentPage();
        // The message is queued rather than delivered, so the page cannot change before the event
        // loop runs.
        PostPageMessage(c.Message);
        EXPECT_EQ(form.CurrentPage(), before);  // posted, not sent
        {
            // Inside a wait (a run's last device call) the switch waits for its end.
            TWaitScope wait(form.Waits());
            // Posted events are delivered and the loop is run while the wait scope is open, so the
            // message has surely arrived and is being held back, not merely undelivered.
            QCoreApplication::sendPostedEvents(&form);
            QCoreApplication::processEvents();
            EXPECT_EQ(form.CurrentPage(), before) << c.Message;
        }
        // Once the scope has closed, one more pass of the loop carries out the held switch.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.CurrentPage(), form.Page(c.Page)) << c.Message;
    }
}

TEST(MainForm, AutoPagesAreBoldInThePageList) {
    TProbeWindow w;
    auto* list = w.Form().findChild<QListWidget*>(QStringLiteral("lbFrame"));
    // Only StabilFrm is set to automatic, so only row 5, its place in the list, may be bold; the
    // list itself stays hidden.
    w.Probe(TPageId::StabilFrm).SetAuto(true);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->item(row)->font().bold(), row == 5) << row;
    EXPECT_TRUE(list->isHidden());
}

// Every control a test or an assistive tool looks for is there by its component name, and
// every named control has an accessible name (a button's is its caption).
void ExpectNamed(QWidget* root, const QStringList& names) {
    for (const QString& name : names)
        EXPECT_NE(root->findChild<QObject*>(name), nullptr) << name.toStdString();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && !button->text().isEmpty() && button->text() != QStringLiteral("...")) {
            EXPECT_EQ(w->accessibleName(), PlainCaption(button->text()))
                << w->objectName().toStdString();
        }
    }
}

TEST(MainForm, ControlsHaveObjectAndAccessibleNames) {
    TProbeWindow w;
    TMainForm& form = w.Form();
    ExpectNamed(&form, {"actNext",
                        "ActPrev",
                        "BtnNext",
                        "btnPrev",
                        "lblHint",
                        "lbFrame",
                        "PgC",
                        "pnlFrame",
                        "tsImr",
                        "tsIpt",
                        "tsUsi",
                        "tsPrizm",
                        "tsLog",
                        "SB",
                        "SgLog",
                        "btnClear",
                        "btnSave",
                        "miSaveSettings",
                        "miLoadSettings",
                        "miExit",
                        "miParams",
                        "miAbout"});

    auto* next = form.findChild<QPushButton*>(QStringLiteral("BtnNext"));
    EXPECT_EQ(next->text(), QStringLiteral("Cледующий >>"));
    // The button text looks the same with a Cyrillic first letter, so only this character
    // comparison tells the two apart.
    EXPECT_EQ(next->text().at(0), QChar(u'C'));  // Latin
    EXPECT_EQ(next->toolTip(), QStringLiteral("[CTRL+N]"));
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("actNext"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("ActPrev"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+P")));
    QTabWidget* tabs = Tabs(form);
    QStringList texts;
    // The loop starts at 1 because tab 0's text follows the current page; the other five texts are
    // fixed.
    for (int i = 1; i < tabs->count(); ++i) texts << tabs->tabText(i);
    EXPECT_EQ(texts, QStringList({"ИМР", "ИПТ", "УСИ", "Призмы", "Лог"}));
    // The prisms tab exists and is named but starts hidden.
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(form.findChild<QWidget*>("tsPrizm"))));
}

TEST(MainForm, NextFollowsTheActionAndTheInitialHint) {
    TProbeWindow w;
    TMainForm& form = w.Form();
    auto* next = form.findChild<QPushButton*>(QStringLiteral("BtnNext"));
    // The button's enabled state must follow SetNextEnabled both ways, and a click must move from
    // row 0 to row 1 just as the action does.
    form.SetNextEnabled(false);
    EXPECT_FALSE(next->isEnabled());
    form.SetNextEnabled(true);
    EXPECT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(form.SelectedIndex(), 1);
    form.SetHint(QStringLiteral("подсказка"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblHint"))->text(),
              QStringLiteral("подсказка"));
}

// An accelerated run says so in the window's title and in its status bar; a run in real
// time says nothing. The picture of a ×10 window shows its title above what the window draws.
TEST(MainForm, AnAcceleratedRunSaysSoInItsTitleAndStatusBar) {
    // A scale of 1 is a run in real time: the plain title and no note label; 10 must add the mark
    // to both the title and the status bar.
    for (double scale : {1.0, 10.0}) {
        SCOPED_TRACE(scale);
        QTemporaryDir dir;
        TProgramDevices devices(scale);
        TMainForm form(ProgramPages(devices.Context, devices.Dialogs, devices.Procedures),
                       {dir.filePath(QStringLiteral("ZRT.ini")), dir.path(), scale});
        const auto* note = form.findChild<QLabel*>(QStringLiteral("SBRunNote"));
        if (scale == 1.0) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Metrovik"));
            EXPECT_EQ(note, nullptr);
            continue;
        }
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Metrovik — ускоренный прогон ×10"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("Ускоренный прогон ×10 — не для поверки"));
        form.show();
        QCoreApplication::processEvents();
        const QPixmap window = form.grab();
        // The picture is 28 pixels taller than the window: the title is drawn in white on a dark
        // band at the top, and the window's own drawing is placed below it.
        QPixmap shot(window.width(), window.height() + 28);
        shot.fill(QColor(0x3c, 0x3c, 0x3c));
        QPainter painter(&shot);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, shot.width(), 28), Qt::AlignCenter, form.windowTitle());
        painter.drawPixmap(0, 28, window);
        painter.end();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(WIZARD_SCREENSHOT_DIR)));
        EXPECT_TRUE(shot.save(QStringLiteral(WIZARD_SCREENSHOT_DIR "/accelerated_window.png")));
    }
}

// Pictures of the window for people to look at; nothing compares them.
TEST(MainForm, WritesScreenshots) {
    QTemporaryDir dir;
    TProgramDevices devices;
    TMainForm form(ProgramPages(devices.Context, devices.Dialogs, devices.Procedures),
                   {dir.filePath(QStringLiteral("ZRT.ini")), dir.path()});
    form.show();
    AddLog(QStringLiteral("Фрейм \"УСИ\" к работе не готов"));
    AddLog(QStringLiteral("3:Информация о приборе: Прибор не отвечает"));
    form.SetStatusText(QStringLiteral("ZRT порт закрыт"));
    form.SetHint(
        QStringLiteral("Для дальнейшей работы найдите все устройства\nИМР, УСИ, ИПТ и "
                       "поверяемый расходомер"));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(WIZARD_SCREENSHOT_DIR)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QStringLiteral(WIZARD_SCREENSHOT_DIR "/main_window.png")));
    Tabs(form)->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("tsLog")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QStringLiteral(WIZARD_SCREENSHOT_DIR "/log_page.png")));

    TAboutBox about(TVerInfoRes(), &form);
    TTimerForm countdown(10, QStringLiteral("Поверка по расходу"),
                         QStringLiteral("Установите расход и нажмите Ok"));
    TConfigForm parameters(form.Params(), &form);
    // Each dialog is shown, has the event loop run so it is painted, is saved, and is hidden again
    // before the next one.
    const std::pair<QWidget*, const char*> dialogs[] = {{&about, "/about_box.png"},
                                                        {&countdown, "/timed_message.png"},
                                                        {&parameters, "/parameters.png"}};
    for (const auto& [dialog, file] : dialogs) {
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            dialog->grab().save(QStringLiteral(WIZARD_SCREENSHOT_DIR) + QLatin1String(file)));
        dialog->hide();
    }
}

}  // namespace
}  // namespace trelon::wizard::test
