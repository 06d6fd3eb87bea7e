/*
 * Builds the link tests' window, server process and recording page. TLinkWindow puts the program's
 * pages in a main form and operates the link setup page by clicking buttons found by object name,
 * then polls with WaitUntil until the page settles. TServerRun writes a settings file, starts the
 * server with that file and a log folder, and reports it up once its name is registered on the
 * session bus. On destruction it terminates the server (killing it after ten seconds) and prints
 * the logs if the test failed. TRecordingPage turns answers and link notices into plain values
 * that tests can compare.
 */
#include "link_fixture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTableWidget>

#include <algorithm>
#include <fstream>

#include "bus/server_proxy.h"
#include "log_frame.h"
#include "log_text.h"
#include "pages.h"
#include "port_frm.h"
#include "report_maker.h"
#include "sys_frm.h"
#include "tolerant_settings.h"

namespace trelon::wizard::test {

using trelon::test::WaitUntil;

// A function-local static is built only on the first call, so the first caller's serviceDir wins.
// Later calls get the same bus whatever folder they pass.
trelon::test::TPrivateBus& LinkBus(const QString& serviceDir) {
    // One bus for the process: the session bus connection of Qt is made once.
    static trelon::test::TPrivateBus bus(serviceDir);
    return bus;
}

// Members are initialised in declaration order, and dir_ comes before path_. The temporary folder
// therefore exists when path_ takes a file name inside it.
TLinkWindow::TLinkWindow(const QString& settingsPath, double timeScale, bool makeReports)
    : path_(settingsPath.isEmpty() ? dir_.filePath(QStringLiteral("ZRT.ini")) : settingsPath),
      devices_(timeScale) {
    TReportMaking making;
    // The report lambda captures this and reads devices_ on every report. It therefore relies on
    // devices_ outliving form_, which their declaration order gives. Without makeReports the
    // making callback stays default-constructed.
    if (makeReports)
        making = [this](const TReportOptions& options) {
            return TReportMaker(devices_.Context, devices_.Records, devices_.Procedures)
                .Make(options);
        };
    // The folder is passed with a trailing slash, so the form can append file names to it
    // directly.
    form_ = std::make_unique<TMainForm>(
        ProgramPages(devices_.Context, devices_.Dialogs, devices_.Procedures, making),
        TMainFormOptions{path_, dir_.path() + u'/', timeScale});
    form_->show();
}

TLinkWindow::~TLinkWindow() = default;

TSysFrm& TLinkWindow::Sys() {
    // PageAs is trusted to find the SysFrm page; the pointer is dereferenced without a check.
    return *form_->PageAs<TSysFrm>(TPageId::SysFrm);
}

QStringList TLinkWindow::Log() const {
    QStringList texts;
    const TLogFrm* log = form_->LogPage();
    // Rows are read top to bottom, so the list keeps the log page's order.
    for (int row = 0; row < log->Count(); ++row) texts << log->Text(row);
    return texts;
}

bool TLinkWindow::LogHas(const QString& text) const {
    return Log().contains(text);
}

TPortFrm* TLinkWindow::AddPort(const QString& portName, const QString& addresses) {
    // The new port page is taken as the last of Ports(), which assumes the click appends one.
    Button(&Sys(), "btnAddPort")->click();
    TPortFrm* port = Sys().Ports().back();
    port->SetPortName(portName);
    port->SetAddressText(addresses);
    return port;
}

bool TLinkWindow::Open(TPortFrm* port) {
    Button(port, "btnConnect")->click();
    // Returns false when WaitUntil gives up before the port reports itself open.
    return WaitUntil([port] { return port->IsOpen(); });
}

bool TLinkWindow::Search(TPortFrm* port) {
    QPushButton* find = Button(port, "BtnFind");
    find->click();
    // Both conditions are needed: the search is over only when no answer is still expected and the
    // find button has been enabled again.
    return WaitUntil([port, find] { return port->ExpectedAnswers() == 0 && find->isEnabled(); });
}

QStringList TLinkWindow::GridRows() {
    auto* grid = Sys().findChild<QTableWidget*>(QStringLiteral("SgDev"));
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        // A missing item becomes an empty cell, so every row has the same number of separators,
        // such as "3||x|p" when the answer cell is empty.
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList TLinkWindow::GridRowsByAddress() {
    QStringList rows = GridRows();
    auto address = [](const QString& row) { return row.section(u'|', 0, 0).toInt(); };
    // stable_sort keeps the answer order among rows with equal addresses. A first cell that is not
    // a number reads as 0 and sorts first.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const QString& a, const QString& b) { return address(a) < address(b); });
    return rows;
}

bool TLinkWindow::SaveScreenshot(const QString& fileName) {
    // Pending layout events are processed first; otherwise controls created just before the grab
    // could be drawn without their final geometry.
    QCoreApplication::processEvents();  // layouts of controls made just now
    QDir().mkpath(QStringLiteral(LINK_SCREENSHOT_DIR));
    return form_->grab().save(QStringLiteral(LINK_SCREENSHOT_DIR "/") + fileName);
}

QPushButton* Button(QWidget* parent, const char* objectName) {
    // findChild yields nullptr when no button has that name, and callers click the result
    // directly.
    return parent->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

TServerRun::TServerRun(const QString& folder)
    : TServerRun(folder, std::string(trelon::test::kWideGapSettings) + "[LogKeeper]\nKeepLog=1\n") {
}

TServerRun::TServerRun(const QString& folder, const std::string& settings)
    : logs_(QDir(folder).filePath(QStringLiteral("logs")).toStdString()) {
    const QDir dir(folder);
    // The temporary ofstream is closed at the end of this statement. The settings file is
    // therefore complete before the server starts and reads it.
    std::ofstream(dir.filePath(QStringLiteral("TrelonSrv.ini")).toStdString()) << settings;
    process_.start(trelon::test::BinDir() + QStringLiteral("/trelonsrv"),
                   {QStringLiteral("--config"), dir.filePath(QStringLiteral("TrelonSrv.ini")),
                    QStringLiteral("--log-dir"), QString::fromStdString(logs_.string())});
}

TServerRun::~TServerRun() {
    // A polite terminate comes first, then kill after ten seconds. The log is printed only after
    // the process is gone.
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    trelon::test::PrintLogOnFailure(logs_);
}

bool TServerRun::Up() {
    // Returns false at once if the process never started, rather than waiting for a bus name that
    // cannot appear.
    if (!process_.waitForStarted()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    return WaitUntil([&bus] {
        return bus.interface()->isServiceRegistered(QLatin1String(kServerName)).value();
    });
}

void TServerRun::Kill() {
    process_.kill();
    // Waiting ensures the next step of the test sees the server already dead.
    process_.waitForFinished();
}

void TRecordingPage::Record(const TAnswer& answer) {
    int v = -1;
    // A value that is not numeric is stored as -1, which a numeric -1 answer cannot be told apart
    // from.
    if (answer.Value.IsNumeric()) v = answer.Value.ToInt();
    Answers.push_back({answer.Qid, answer.MbAddr, v, answer.Result});
}

void TRecordingPage::LinkChanged(QObject*, bool connected) {
    Calls << QStringLiteral("LinkChanged %1").arg(int(connected));
}

void TRecordingPage::DeviceRemoved(QObject*) {
    Calls << QStringLiteral("DeviceRemoved");
}

}  // namespace trelon::wizard::test
