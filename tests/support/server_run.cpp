/*
 * Runs the real server as a child process. The constructor writes the settings file into the test
 * folder. Start launches the server with that file and a Logs folder, then waits for its bus name
 * to appear. Stop ends it, and Finish also prints the log when the test failed.
 */
#include "server_run.h"

#include <QDBusConnectionInterface>

#include <fstream>

#include "log_text.h"

namespace trelon::test {

TServerRun::TServerRun(const std::string& prefix, const std::string& settings) : dir_(prefix) {
    std::ofstream(dir_ / "TrelonSrv.ini") << settings;
}

bool TServerRun::Start(TPrivateBus& bus) {
    server_.start(BinDir() + "/trelonsrv",
                  {"--config", QString::fromStdString((dir_ / "TrelonSrv.ini").string()),
                   "--log-dir", QString::fromStdString(LogDir().string())});
    QDBusConnection probe = bus.Connect("probe");
    return WaitUntil(
        [&] { return probe.interface()->isServiceRegistered("TrelonSrv.Server").value(); });
}

void TServerRun::Stop() {
    // Stop runs from both Finish and the destructor, so a call after the process has ended returns
    // at once.
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    server_.waitForFinished(20'000);
}

void TServerRun::Finish() {
    Stop();
    PrintLogOnFailure(LogDir());
}

}  // namespace trelon::test
