#include "server_main.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "bus_server.h"
#include "core/model/server_factory.h"
#include "core/thread_launcher.h"
#include "core/thread_priority.h"
#include "display_probe.h"
#include "line_format.h"
#include "log/logging.h"
#include "server_form.h"

namespace trelon {

namespace {

int gSignalFd[2] = {-1, -1};

// How long an orderly end after SIGTERM or SIGINT may take before the process ends anyway.
constexpr unsigned kShutdownLimitSeconds = 5;

void OnShutdownOverdue(int) {
    static const char kText[] = "trelonsrv: shutdown took too long; ending now\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(3);
}

volatile sig_atomic_t gShutdownArmed = 0;

// Every ending (a signal, "Выход", the session's end, the last release) comes here: the event
// loop returns and shutdown runs in order on the main thread. exit() rather than quit(): a
// quit request may be refused by a window that stays open.
void EndEventLoop() {
    QCoreApplication::exit(0);
}

// Requests to quit the application (the session ending) end the loop in order; the window,
// which refuses to close, cannot veto them.
class TQuitInOrder : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        EndEventLoop();
        return true;
    }
};

void OnSignal(int) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalFd[1], &b, 1);
    // Counted from the first signal: later ones do not put the end off.
    if (!gShutdownArmed) {
        gShutdownArmed = 1;
        ::alarm(kShutdownLimitSeconds);
    }
}

// SIGTERM and SIGINT end the event loop, so shutdown runs in order on the main thread;
// should anything hold it up, SIGALRM ends the process a few seconds later.
void QuitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFd) != 0) return;
    auto* n = new QSocketNotifier(gSignalFd[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [] {
        char b;
        [[maybe_unused]] ssize_t r = ::read(gSignalFd[0], &b, 1);
        EndEventLoop();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    struct sigaction overdue {};
    overdue.sa_handler = OnShutdownOverdue;
    sigemptyset(&overdue.sa_mask);
    sigaction(SIGALRM, &overdue, nullptr);
}

// A QApplication where a display answers; otherwise the plain core application, since the
// GUI library would end the process without a display.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv, bool withWindow) {
    if (!withWindow) return std::make_unique<QCoreApplication>(argc, argv);
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName(QStringLiteral("trelonsrv"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/trelonsrv.png")));
    return app;
}

// The hidden window and, where a tray host exists, its icon. Made only once the bus name is
// ours, so a second server ends without showing anything.
std::unique_ptr<TServerForm> MakeWindow() {
    auto form = std::make_unique<TServerForm>();
    QObject::connect(form.get(), &TServerForm::ExitRequested, form.get(), EndEventLoop);
    if (!form->ShowTrayIcon()) LogDebug("No system tray: the server runs without its icon");
    return form;
}

}  // namespace

// "HighPriority": the whole process above normal, where the system allows it.
void RaiseProcessPriority() {
    if (::setpriority(PRIO_PROCESS, 0, -5) != 0)
        LogDebug("HighPriority: the system refused a raised priority");
}

int RunServer(int argc, char** argv, const TRegistration& registerAll) {
    std::string displayNote;
    const bool withWindow = PrepareDisplay(&displayNote);
    std::unique_ptr<QCoreApplication> appOwner = MakeApplication(argc, argv, withWindow);
    QCoreApplication& app = *appOwner;
    TQuitInOrder quitInOrder;
    app.installEventFilter(&quitInOrder);
    QCoreApplication::setApplicationName(QStringLiteral("TrelonSrv"));
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Trelon Server: serial, modem and TFTP "
                       "links with Modbus and BitBus masters"));
    options.addHelpOption();
    QCommandLineOption activated(QStringLiteral("activated"),
                                 QStringLiteral("Started by bus activation: end after the "
                                                "last object is released."));
    QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Settings file."),
                              QStringLiteral("FILE"));
    QCommandLineOption logDir(QStringLiteral("log-dir"), QStringLiteral("Log folder."),
                              QStringLiteral("DIR"));
    options.addOptions({activated, config, logDir});
    options.process(app);

    QuitOnSignals(app);
    const TServerSettings settings = ReadServerSettings(SettingsPath(
        options.value(config).toStdString(), QCoreApplication::applicationDirPath().toStdString()));
    EnsureThreadLauncher();  // workers keep normal scheduling when main becomes idle-ish
    if (settings.HighPriority) RaiseProcessPriority();
    TLogKeeperScope log({settings.Path, options.value(logDir).toStdString(), {}});
    if (!withWindow) LogDebug("Running without window: " + displayNote);
    SetTenBitsForAll(settings.TenBitsForAll);
    auto factory = std::make_unique<TServerFactoryScope>();
    int status = 0;
    {
        TBusServer server(QDBusConnection::sessionBus());
        registerAll(server, factory->Factory(), settings);
        QString error;
        if (!server.Start(&error)) {
            std::fprintf(stderr, "trelonsrv: %s\n", qUtf8Printable(error));
            // A second server leaves the first one in peace and ends quietly.
            status = server.Bus().isConnected() ? 0 : 1;
        } else {
            if (options.isSet(activated))
                QObject::connect(&server, &TBusServer::Idle, &app, EndEventLoop);
            std::unique_ptr<TServerForm> window = withWindow ? MakeWindow() : nullptr;
            // A session bus that goes away (its session ended without a signal to us)
            // leaves nobody to serve: end in order rather than linger.
            QTimer busWatch;
            QObject::connect(&busWatch, &QTimer::timeout, &app, [&server] {
                if (server.Bus().isConnected()) return;
                LogMessage("Сессионная шина недоступна: сервер закрывается");
                EndEventLoop();
            });
            busWatch.start(1000);
            ApplyThreadPriority(TThreadPriority::Idle, "main");
            std::fprintf(stderr, "trelonsrv: serving %s on the session bus\n", kServiceName);
            status = app.exec();
            window.reset();
            server.ReleaseAll();
        }
    }
    factory.reset();  // masters, then transports, then the factory's own thread
    return status;
}

}  // namespace trelon
