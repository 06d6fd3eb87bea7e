// The link setup page and the port link through the bus, against a server whose devices are
// simulated on the bench (bench_rig_host.cpp): device search, identification, the device
// grid, ports removed and renumbered, settings, QIDs and answer routing, bounded and nested
// waits, the server going away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "bus/server_proxy.h"
#include "device_kind.h"
#include "link_codes.h"
#include "link_fixture.h"
#include "log_frame.h"
#include "mb_link.h"
#include "port_frm.h"
#include "port_link.h"
#include "set_connect_form.h"
#include "sys_frm.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

// Before each test LinkBus is given BENCH_SERVICES, so every window in these tests works against
// the bench services; the server-loss test reaches the bus again through LinkBus with no argument.
class BenchLink : public ::testing::Test {
  protected:
    void SetUp() override { LinkBus(QStringLiteral(BENCH_SERVICES)); }

    // A read of one register through the request pattern, its answers recorded by the
    // page; the value read is the address.
    static int ReadRegister(TPortFrm* port, TRecordingPage* page, int& qid, int address, int reg,
                            bool logged = true, int period = 0, bool wait = true) {
        // Called with the link and the QID the port link chose; asks for one unsigned word at reg,
        // the tests using period 0 for one read and 1000 for a repeating one.
        auto issue = [reg, period](TModbusLink& link, int id) {
            return link.ReadHoldRegs(id, period, reg, dtUnsignedWord, 1);
        };
        // Every answer delivered for the QID is appended to the page, so tests can count them.
        auto record = [page](const TAnswer& a) { page->Record(a); };
        // Caption used in status and log lines ("Регистр 100"), whether it is logged, device
        // address, issuer, recorder, and whether to wait for the answer.
        const TPortLink::TRequest request{
            QStringLiteral("Регистр %1").arg(reg), logged, address, issue, record, wait};
        // qid goes both ways: the port link stores the QID it used there, and passing that value
        // again repeats the same operation.
        return port->Link()->Request(qid, request).Result;
    }
};

// The port frame's caption, e.g. "Порт 1", is the title of its group box.
QString Caption(TPortFrm* port) {
    return port->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title();
}

TEST_F(BenchLink, SearchFindsTheDevicesOfEachKind) {
    TLinkWindow w;
    // The list selects addresses 1, 3, 4, 5, 7 and 9; all but 9 end up in the grid.
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("1,3-5,7,9"));
    EXPECT_EQ(Caption(port), QStringLiteral("Порт 1"));
    // Search stays disabled until the port is open, while settings and removal become disabled
    // once it is.
    EXPECT_FALSE(Button(port, "BtnFind")->isEnabled());
    ASSERT_TRUE(w.Open(port));
    EXPECT_EQ(w.Form().StatusText(), QStringLiteral("ZRT порт открыт"));
    EXPECT_EQ(Button(port, "btnConnect")->text(), QStringLiteral("Закрыть порт"));
    EXPECT_TRUE(Button(port, "BtnFind")->isEnabled());
    EXPECT_FALSE(Button(port, "BtnAdv")->isEnabled());
    EXPECT_FALSE(Button(port, "BtnDel")->isEnabled());

    ASSERT_TRUE(w.Search(port));
    EXPECT_EQ(w.GridRows(), QStringList({QStringLiteral("1|ОДКС-512 76.02.01.07|Расходомер 1|1"),
                                         QStringLiteral("3|ЗРТ-ИМР 64.08.01.02 |ЗРТ-ИМР 3|1"),
                                         QStringLiteral("4|ЗРТ-ИПТ 64.10.00.03 |ЗРТ-ИПТ 4|1"),
                                         QStringLiteral("5|ЗРТ-УСИ 64.09.02.01 |ЗРТ-УСИ 5|1"),
                                         QStringLiteral("7|Прибор без версии|??? 7|1")}));
    // dkUnknown is found too, for the device without a version.
    for (int kind : {dkImr, dkIpt, dkUsi, dkFlowmeter, dkUnknown})
        EXPECT_TRUE(w.Sys().Found(kind)) << kind;
    EXPECT_TRUE(w.LogHas(QStringLiteral("3:Информация о приборе: Ок")));
    // The device that does not answer is not recorded, only logged.
    EXPECT_TRUE(w.LogHas(QStringLiteral("9:Информация о приборе: Прибор не отвечает")));
    EXPECT_TRUE(w.Sys().IsReady());
    EXPECT_TRUE(w.SaveScreenshot(QStringLiteral("link_setup_after_search.png")));

    // Next also needs the three instrument pages to have chosen their devices, which the
    // search handed them.
    EXPECT_TRUE(w.Form().NextEnabled());
    // Clearing one instrument page's readiness disables Next at once, and restoring it enables
    // Next again.
    w.Sys().SetIptPageReady(false);
    EXPECT_FALSE(w.Form().NextEnabled());
    w.Sys().SetIptPageReady(true);
    EXPECT_TRUE(w.Form().NextEnabled());
    // Another page is current: the link setup page keeps its state for its own Enter.
    w.Form().ShowPage(w.Form().Page(TPageId::SetupFrm));
    // Next is cleared by hand to show that a readiness change made while another page shows does
    // not enable it.
    w.Form().SetNextEnabled(false);
    w.Sys().SetUsiPageReady(true);
    EXPECT_FALSE(w.Form().NextEnabled());
}

TEST_F(BenchLink, FirstRunGetsAPortOnTheGivenLine) {
    TLinkWindow w;
    // With no ports from settings, the first port is made on the given line and opened without any
    // button click.
    TPortFrm* port = w.Sys().AddFirstPort(QStringLiteral("/tmp/bench-line"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->PortName(), QStringLiteral("/tmp/bench-line"));
    ASSERT_TRUE(WaitUntil([port] { return port->IsOpen(); }));
    // Its requests are asked again when an answer is spoilt.
    EXPECT_EQ(port->Server()->Retries(), 3);
    ASSERT_TRUE(w.Search(port));
    for (int kind : {dkImr, dkIpt, dkUsi, dkFlowmeter}) EXPECT_TRUE(w.Sys().Found(kind)) << kind;
    // Not when the settings brought ports.
    EXPECT_EQ(w.Sys().AddFirstPort(QStringLiteral("/tmp/other")), nullptr);
    // The refused second call added no port.
    EXPECT_EQ(w.Sys().Ports().size(), 1u);
}

TEST_F(BenchLink, ControlsKeepTheirComponentNames) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    // Pairs of object name and the accessible name that control must carry, each looked up
    // anywhere under the link setup page.
    const std::pair<const char*, const char*> names[] = {
        {"btnAddPort", "Добавить COM-порт"},
        {"Button2", "Очистить список приборов"},
        {"SgDev", "Список приборов"},
        {"PnlPorts", "Порты"},
        {"cbxPort", "Порт"},
        {"cbxSpeed", "Скорость"},
        {"EdtAdrs", "Адреса поиска"},
        {"btnConnect", "Открыть порт"},
        {"BtnFind", "Искать"},
        {"BtnDel", "Удалить"},
        {"BtnAdv", "Дополнительно"},
    };
    for (const auto& [object, accessible] : names) {
        auto* control = w.Sys().findChild<QWidget*>(QString::fromLatin1(object));
        ASSERT_NE(control, nullptr) << object;
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(accessible)) << object;
    }
    ASSERT_TRUE(w.Open(port));
    // Opening changes the connect button's accessible name along with its text.
    EXPECT_EQ(Button(port, "btnConnect")->accessibleName(), QStringLiteral("Закрыть порт"));
}

TEST_F(BenchLink, AddressSyntaxErrorSendsNothing) {
    TLinkWindow w;
    // "3-5x7" is not a valid address list, so the search must refuse to start.
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3-5x7"));
    ASSERT_TRUE(w.Open(port));
    auto* edit = port->findChild<QLineEdit*>(QStringLiteral("EdtAdrs"));
    EXPECT_NE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_FALSE(port->StartSearch());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
    // No request reached the link, and Search stays enabled for another try.
    EXPECT_EQ(port->Link()->Modbus().Outstanding(), 0);
    EXPECT_TRUE(Button(port, "BtnFind")->isEnabled());
    // Corrected, the edit is normal again and the search runs.
    port->SetAddressText(QStringLiteral("3"));
    ASSERT_TRUE(w.Search(port));
    EXPECT_NE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    // Only address 3 was searched after the correction.
    EXPECT_EQ(w.Sys().Devices().Count(), 1);
}

TEST_F(BenchLink, LinkSettingsDialogEditsThePortsOptions) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    // A port the operator adds starts with RS-232, three attempts per request and no
    // inter-byte interval.
    EXPECT_EQ(port->Options().LinkType, 0);
    EXPECT_EQ(port->Options().Retries, 3);
    EXPECT_EQ(port->Options().InterByte, 0);
    // Schedules the dialog's filling on the event loop, so it runs inside the modal loop the click
    // opens: RS-485, the given retries and a 15 interval, then OK or Cancel.
    auto answer = [](const char* retries, bool ok) {
        QTimer::singleShot(0, [retries, ok] {
            auto* dialog = qobject_cast<TSetConnectForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QRadioButton*>(QStringLiteral("rbRS485"))->setChecked(true);
            dialog->findChild<QLineEdit*>(QStringLiteral("edtRetries"))->setText(retries);
            dialog->findChild<QLineEdit*>(QStringLiteral("edtInterByte"))->setText("15");
            if (ok) {
                // Only the accepted dialog is saved as a screenshot.
                QDir().mkpath(QStringLiteral(LINK_SCREENSHOT_DIR));
                dialog->grab().save(QStringLiteral(LINK_SCREENSHOT_DIR "/link_settings.png"));
            }
            Button(dialog, ok ? "btnOk" : "btnCancel")->click();
        });
    };
    answer("1", true);
    Button(port, "BtnAdv")->click();
    // OK stores RS-485 as LinkType 1 and the typed numbers.
    EXPECT_EQ(port->Options().LinkType, 1);
    EXPECT_EQ(port->Options().Retries, 1);
    EXPECT_EQ(port->Options().InterByte, 15);
    answer("9", false);
    Button(port, "BtnAdv")->click();
    // Cancel keeps the earlier value, 1 rather than the typed 9.
    EXPECT_EQ(port->Options().Retries, 1);
}

TEST_F(BenchLink, RemovingAPortRenumbersTheOthers) {
    TLinkWindow w;
    // Two ports share address 1, but only the third is searched, so the grid holds one device, on
    // port 3.
    TPortFrm* first = w.AddPort(QStringLiteral("/tmp/line1"), QStringLiteral("1"));
    TPortFrm* second = w.AddPort(QStringLiteral("/tmp/line2"), QStringLiteral("1"));
    TPortFrm* third = w.AddPort(QStringLiteral("/tmp/line3"), QStringLiteral("3"));
    EXPECT_EQ(Caption(third), QStringLiteral("Порт 3"));
    ASSERT_TRUE(w.Open(third));
    ASSERT_TRUE(w.Search(third));
    ASSERT_EQ(w.GridRows(), QStringList({QStringLiteral("3|ЗРТ-ИМР 64.08.01.02 |ЗРТ-ИМР 3|3")}));

    Button(first, "BtnDel")->click();
    // Removal is awaited: the count drops to 2 only once events are processed.
    ASSERT_TRUE(WaitUntil([&w] { return w.Sys().Ports().size() == 2; }));
    EXPECT_EQ(w.Sys().Ports(), (std::vector<TPortFrm*>{second, third}));
    EXPECT_EQ(Caption(second), QStringLiteral("Порт 1"));
    EXPECT_EQ(Caption(third), QStringLiteral("Порт 2"));
    // The device row's last column follows its port's new number, 3 becoming 2.
    EXPECT_EQ(w.GridRows(), QStringList({QStringLiteral("3|ЗРТ-ИМР 64.08.01.02 |ЗРТ-ИМР 3|2")}));
    // A new port is numbered after the last one.
    w.AddPort(QStringLiteral("/tmp/line4"), QStringLiteral("1"));
    EXPECT_EQ(Caption(w.Sys().Ports().back()), QStringLiteral("Порт 3"));
    // Removing the port of a device removes the device.
    w.Sys().RemovePort(third);
    EXPECT_EQ(w.Sys().Devices().Count(), 0);
}

TEST_F(BenchLink, SettingsBringBackPortsAndDevices) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZRT.ini"));
    {
        // This window is destroyed at the end of the block, before the file is read back.
        TLinkWindow w(ini);
        TPortFrm* bench = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("1,3-5"));
        bench->SetSpeedIndex(0);
        // Link type, retries and inter-byte interval, in the order the checks below read them
        // back.
        bench->SetOptions({1, 2, 10});
        TPortFrm* closed = w.AddPort(QStringLiteral("/dev/none"), QStringLiteral("7"));
        ASSERT_TRUE(w.Open(bench));
        ASSERT_TRUE(w.Search(bench));
        // The closed port is still saved with the others.
        Button(closed, "btnConnect")->click();  // this port cannot be opened
        w.Form().SaveAllSettings();
    }
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("COM=/tmp/bench-line"))) << text.toStdString();
    // Devices are saved under their names.
    EXPECT_TRUE(text.contains(QStringLiteral("name=ЗРТ-ИМР 3"))) << text.toStdString();

    TLinkWindow again(ini);
    const auto& ports = again.Sys().Ports();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->PortName(), QStringLiteral("/tmp/bench-line"));
    EXPECT_EQ(ports[0]->SpeedIndex(), 0);
    EXPECT_EQ(ports[0]->AddressText(), QStringLiteral("1,3-5"));
    EXPECT_EQ(ports[0]->Options().LinkType, 1);
    EXPECT_EQ(ports[0]->Options().Retries, 2);
    EXPECT_EQ(ports[0]->Options().InterByte, 10);
    EXPECT_EQ(ports[1]->PortName(), QStringLiteral("/dev/none"));
    // The port that never opened comes back too, numbered 2.
    EXPECT_EQ(Caption(ports[1]), QStringLiteral("Порт 2"));
    // The rows come back; blanks at the ends of values may or may not survive the file.
    QStringList rows = again.GridRows();
    for (QString& row : rows) row.replace(QStringLiteral(" |"), QStringLiteral("|"));
    EXPECT_EQ(rows, QStringList({QStringLiteral("1|ОДКС-512 76.02.01.07|Расходомер 1|1"),
                                 QStringLiteral("3|ЗРТ-ИМР 64.08.01.02|ЗРТ-ИМР 3|1"),
                                 QStringLiteral("4|ЗРТ-ИПТ 64.10.00.03|ЗРТ-ИПТ 4|1"),
                                 QStringLiteral("5|ЗРТ-УСИ 64.09.02.01|ЗРТ-УСИ 5|1")}));
    for (int kind : {dkImr, dkIpt, dkUsi, dkFlowmeter}) EXPECT_TRUE(again.Sys().Found(kind));
    // Loading opens every port.
    EXPECT_TRUE(WaitUntil([&] { return ports[0]->IsOpen(); }));
    // /dev/none stays closed after the load's open attempt.
    EXPECT_FALSE(ports[1]->IsOpen());
}

TEST_F(BenchLink, OldSettingsFilesStillLoad) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZRT.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file in the old layout: the port's COM and speed as numbers, and devices tied to ports by
    // nummbcm.
    file.write(
        "[SysFrm]\nPortCount=1\nDevCount=2\n[FrameMBCM0]\nCOM=2\nspeed=3\n"
        "[SysFrm1]\nname=ЗРТ-УСИ 5\nAnswerStr=x\ntype=3\nadr=5\nnummbcm=0\n"
        "[SysFrm2]\nname=ЗРТ-ИПТ 4\ntype=2\nadr=4\nnummbcm=4\n");
    file.close();
    TLinkWindow w(ini);
    ASSERT_EQ(w.Sys().Ports().size(), 1u);
    TPortFrm* port = w.Sys().Ports()[0];
    EXPECT_EQ(port->PortName(), QStringLiteral("/dev/ttyS2"));  // COM3 of old files
    EXPECT_EQ(port->SpeedIndex(), 3);
    // Values the old file does not give come back as list 1,3-5, RS-485, one attempt and interval
    // 20.
    EXPECT_EQ(port->AddressText(), QStringLiteral("1,3-5"));
    EXPECT_EQ(port->Options().LinkType, 1);
    EXPECT_EQ(port->Options().Retries, 1);
    EXPECT_EQ(port->Options().InterByte, 20);
    // The device of a port that is not there is left out.
    EXPECT_EQ(w.GridRows(), QStringList({QStringLiteral("5|x|ЗРТ-УСИ 5|1")}));
    EXPECT_TRUE(w.LogHas(QStringLiteral("Прибор 2 из настроек пропущен: нет порта 5")));
}

TEST_F(BenchLink, AnswersReachOnlyThePageOfTheirQid) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    TRecordingPage a, b;
    int qidA = 0, qidB = 0;
    // Not connected: no request, failure at once.
    EXPECT_EQ(ReadRegister(port, &a, qidA, 3, 100), mbcERC);
    EXPECT_EQ(port->Link()->Modbus().Outstanding(), 0);
    ASSERT_TRUE(w.Open(port));

    // The value read equals the register number, and the two reads get different QIDs.
    EXPECT_EQ(ReadRegister(port, &a, qidA, 3, 100), mbcOK);
    EXPECT_EQ(ReadRegister(port, &b, qidB, 3, 200, false), mbcOK);
    EXPECT_NE(qidA, qidB);
    ASSERT_EQ(a.Answers.size(), 1u);
    EXPECT_EQ(a.Answers[0].Value, 100);
    EXPECT_EQ(a.Answers[0].Qid, qidA);
    ASSERT_EQ(b.Answers.size(), 1u);
    EXPECT_EQ(b.Answers[0].Value, 200);
    // The status line shows the last request even when that request is not logged.
    EXPECT_EQ(w.Form().StatusText(), QStringLiteral("Регистр 200: Ок"));
    EXPECT_TRUE(w.LogHas(QStringLiteral("3:Регистр 100: Ок")));
    EXPECT_FALSE(w.LogHas(QStringLiteral("3:Регистр 200: Ок")));  // not logged
    // FullLog logs the requests marked as not logged as well.
    w.Form().Params().FullLog = true;
    EXPECT_EQ(ReadRegister(port, &b, qidB, 3, 200, false), mbcOK);
    EXPECT_TRUE(w.LogHas(QStringLiteral("3:Регистр 200: Ок")));
    // A failed request is reported by its code.
    EXPECT_EQ(ReadRegister(port, &a, qidA, 8, 100), mbcNoAnswer);
    EXPECT_EQ(w.Form().StatusText(), QStringLiteral("Регистр 100: Прибор не отвечает"));
}

TEST_F(BenchLink, NewSearchCutsTheQueriesOfItsPort) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    ASSERT_TRUE(w.Open(port));
    TRecordingPage page;
    int periodic = 0;
    // A repeating read every 1000 ms, not waited for; two answers prove it repeats.
    ASSERT_EQ(ReadRegister(port, &page, periodic, 3, 10, true, 1000, false), mbcOK);
    ASSERT_TRUE(WaitUntil([&page] { return page.Answers.size() >= 2; }));
    // The search on the same port cuts the periodic read's QID.
    ASSERT_TRUE(w.Search(port));
    const size_t seen = page.Answers.size();
    // A late answer to the cut QID (here one the server still had on its way) reaches no
    // page and no log line.
    w.Form().LogPage()->Clear();
    emit port->Link()->Modbus().OnExchange(periodic, 3, 3, TVariant(10), mbcOK);
    EXPECT_EQ(page.Answers.size(), seen);
    EXPECT_TRUE(w.Log().isEmpty());
    // The server was told to stop the periodic read: a fresh read is the next answer.
    int fresh = 0;
    EXPECT_EQ(ReadRegister(port, &page, fresh, 3, 11), mbcOK);
    EXPECT_GT(fresh, periodic);  // QIDs are not reused
    EXPECT_EQ(page.Answers.back().Value, 11);
    // Exactly one more answer arrived, so the periodic read no longer delivers.
    EXPECT_EQ(page.Answers.size(), seen + 1);
}

TEST_F(BenchLink, WaitIsBoundedWhenNoAnswerComes) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    ASSERT_TRUE(w.Open(port));
    TRecordingPage page;
    int qid = 0;
    // No device answers at 99; with the port's three attempts, the 5 s in the log is those 3 s
    // plus the margin.
    EXPECT_EQ(ReadRegister(port, &page, qid, 99, 1), mbcNoAnswer);
    EXPECT_TRUE(page.Answers.empty());
    // Three attempts of 1 s each and the margin.
    EXPECT_TRUE(w.LogHas(QStringLiteral("Регистр 1: Прибор не отвечает (нет ответа за 5 с)")))
        << w.Log().join(u'\n').toStdString();
}

TEST_F(BenchLink, WaitsNestAndPortRemovalWaitsForThem) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    TPortFrm* other = w.AddPort(QStringLiteral("/tmp/other"), QStringLiteral("3"));
    ASSERT_TRUE(w.Open(port));
    TRecordingPage page;
    int qid = 0;
    size_t portsDuringWait = 0;
    int nested = -1;
    // Fires 50 ms into the outer wait, inside the events that wait processes.
    QTimer::singleShot(50, [&] {
        // Removing another port during a wait is deferred: 50 ms later there are still two ports.
        Button(other, "BtnDel")->click();
        // The same operation again while its answer is awaited is refused.
        int same = qid;
        // same holds the outer QID, so this is the same operation asked again.
        nested = ReadRegister(port, &page, same, 99, 1);
        QTimer::singleShot(50, [&] {
            portsDuringWait = w.Sys().Ports().size();
            // A new search on the port cuts the awaited QID: that wait ends at once.
            Button(port, "BtnFind")->click();
        });
    });
    // The outer wait ends without an answer once the search cuts its QID.
    EXPECT_EQ(ReadRegister(port, &page, qid, 99, 1), mbcNoAnswer);
    EXPECT_EQ(nested, mbcERC);
    EXPECT_TRUE(w.LogHas(QStringLiteral("Запрос \"Регистр 1\" уже ожидает ответа")));
    EXPECT_EQ(portsDuringWait, 2u);
    // The cut QID is gone from the port's queries.
    EXPECT_EQ(port->Link()->Queries().Find(qid), nullptr);
    // The deferred removal happens after the wait has ended.
    EXPECT_TRUE(WaitUntil([&w] { return w.Sys().Ports().size() == 1; }));
    EXPECT_TRUE(WaitUntil([port] { return port->ExpectedAnswers() == 0; }));
    // The search started inside the wait still found the device at 3.
    EXPECT_EQ(w.Sys().Devices().Count(), 1);
    EXPECT_TRUE(page.Answers.empty());
}

TEST_F(BenchLink, AnAnswerHeldUpByANestedWaitIsKept) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    ASSERT_TRUE(w.Open(port));
    TRecordingPage outer, nested;
    int outerQid = 0, nestedQid = 0;
    int nestedResult = -1;
    // Starts the nested wait from inside the outer wait's event processing.
    QTimer::singleShot(0, [&] {
        // The nested wait outlasts the outer wait's bound (3 s); closing the port ends it.
        QTimer::singleShot(3500, [&] { Button(port, "btnConnect")->click(); });
        nestedResult = ReadRegister(port, &nested, nestedQid, 99, 2);
    });
    // The answer for address 3 arrives during the nested wait and is kept for the outer request,
    // which returns OK even past its 3 s bound.
    EXPECT_EQ(ReadRegister(port, &outer, outerQid, 3, 1), mbcOK);
    EXPECT_EQ(nestedResult, mbcNoAnswer);
    ASSERT_EQ(outer.Answers.size(), 1u);
    EXPECT_EQ(outer.Answers[0].Value, 1);
    // Nor is the outer request logged as unanswered after its bound passed.
    EXPECT_TRUE(w.Log().filter(QStringLiteral("Регистр 1: Прибор не отвечает")).isEmpty());
}

TEST_F(BenchLink, CallsToTheServerRunNoGuiEvents) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    ASSERT_TRUE(w.Open(port));
    bool ran = false;
    // A zero timer runs at the next event processing, showing whether any call below processes
    // events.
    QTimer::singleShot(0, [&ran] { ran = true; });
    // Between setting the address and issuing the request no handler may run.
    EXPECT_TRUE(port->Server()->SetDeviceAddres(3));
    EXPECT_TRUE(port->Server()->Connected());
    EXPECT_TRUE(port->Server()->GetDeviceName(0));
    // None of the three server calls processed events.
    EXPECT_FALSE(ran);
    // The timer still runs once control returns to the event loop.
    EXPECT_TRUE(WaitUntil([&ran] { return ran; }));
}

TEST_F(BenchLink, ServerLossClosesEveryPortAndTheyReopen) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("3"));
    TPortFrm* second = w.AddPort(QStringLiteral("/tmp/second"), QStringLiteral("4"));
    ASSERT_TRUE(w.Open(port));
    ASSERT_TRUE(w.Open(second));
    TRecordingPage page;
    int qid = 0;
    // 100 ms into the read, the process owning the server's bus name is killed.
    QTimer::singleShot(100, [] { LinkBus({}).KillOwnerOf(QLatin1String(kServerName)); });
    EXPECT_EQ(ReadRegister(port, &page, qid, 99, 1), mbcNoAnswer);
    // Both ports close, not only the one with a request waiting.
    EXPECT_TRUE(WaitUntil([&] { return !port->IsOpen() && !second->IsOpen(); }));
    EXPECT_EQ(Button(port, "btnConnect")->text(), QStringLiteral("Открыть порт"));
    // Removal is enabled again because the port is closed.
    EXPECT_TRUE(Button(port, "BtnDel")->isEnabled());
    EXPECT_FALSE(w.Sys().AllPortsOpen());
    // The bus starts the server again for the next access.
    ASSERT_TRUE(w.Open(port));
    ASSERT_TRUE(w.Search(port));
    EXPECT_EQ(w.Sys().Devices().Count(), 1);
    EXPECT_EQ(ReadRegister(port, &page, qid, 3, 5), mbcOK);
}

TEST_F(BenchLink, BoundPagesAreToldOfLinkChangesAndRemovals) {
    TLinkWindow w;
    TPortFrm* port = w.AddPort(QStringLiteral("/tmp/bench-line"), QStringLiteral("1,3-5"));
    ASSERT_TRUE(w.Open(port));
    ASSERT_TRUE(w.Search(port));
    TRecordingPage page;
    // The last argument counts from 0, so 1 asks for a second flowmeter.
    EXPECT_FALSE(w.Sys().BindPage(&page, -1, dkFlowmeter, 1));  // only one flowmeter
    ASSERT_TRUE(w.Sys().BindPage(&page, -1, dkFlowmeter, 0));
    ASSERT_TRUE(w.Sys().BindPage(&page, 5, dkImr, 0));  // a wrong old ordinal does no harm
    // Each successful bind tells the page once that the link is up.
    EXPECT_EQ(page.Calls,
              QStringList({QStringLiteral("LinkChanged 1"), QStringLiteral("LinkChanged 1")}));
    // Bound to one device only.
    int bindings = 0;
    for (const TDevInfo& e : w.Sys().Devices().Entries())
        for (const auto& p : e.BoundPages) bindings += p == &page;
    // The second binding moved the page to the IMR instead of adding a binding.
    EXPECT_EQ(bindings, 1);

    page.Calls.clear();
    Button(port, "btnConnect")->click();
    ASSERT_TRUE(WaitUntil([&] { return !port->IsOpen(); }));
    // Closing the port tells the bound page once that the link is down.
    EXPECT_EQ(page.Calls, QStringList({QStringLiteral("LinkChanged 0")}));

    page.Calls.clear();
    Button(&w.Sys(), "Button2")->click();  // "Очистить список приборов"
    EXPECT_EQ(page.Calls, QStringList({QStringLiteral("DeviceRemoved")}));
    // Clearing the list tells the bound page its device is gone and leaves a single empty grid
    // row.
    EXPECT_EQ(w.GridRows(), QStringList({QStringLiteral("|||")}));
    EXPECT_FALSE(w.Sys().Found(dkImr));
}

}  // namespace
}  // namespace trelon::wizard::test
