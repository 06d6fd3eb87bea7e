/*
 * Writes the given settings into dir, starts the server with that file and a log directory, then
 * waits until it registers its bus name. Stop sends SIGTERM and kills the server when it has not
 * ended within 30 seconds. The destructor calls Stop, so a server is never left running past this
 * object.
 */
#include "server_process.h"

#include <QDBusConnectionInterface>
#include <fstream>
#include <stdexcept>

#include "bus/server_proxy.h"

namespace trelon::bench {

TServerProcess::TServerProcess(test::TPrivateBus& bus, const std::filesystem::path& dir,
                               const std::string& ini, const QString& binary) {
    std::filesystem::create_directories(dir);
    const auto settings = dir / "TrelonSrv.ini";
    // The settings file is overwritten on each start.
    std::ofstream(settings) << ini;
    // Its errors show; its greeting would only break up the table.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is discarded.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(binary, {"--config", QString::fromStdString(settings.string()), "--log-dir",
                            QString::fromStdString((dir / "Logs").string())});
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("the server did not start: " + binary.toStdString());
    QDBusConnection probe = bus.Connect(QStringLiteral("server-probe"));
    // Waiting also ends when the process exits, so a server that dies at start does not wait out
    // the full timeout. The later check then reports it.
    bool up = test::WaitUntil(
        [&] { return !Running() || probe.interface()->isServiceRegistered(kServerName).value(); });
    if (!up || !Running()) throw std::runtime_error("the server did not take its bus name");
}

TServerProcess::~TServerProcess() {
    Stop();
}

int TServerProcess::Stop() {
    // An already stopped server reports its earlier status, so calling Stop again, as the
    // destructor does, returns the same code.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    // A server still running after 30 seconds is killed and reported as -1.
    if (!process_.waitForFinished(30000)) {
        process_.kill();
        process_.waitForFinished();
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString DefaultServerBinary() {
    // The binary is expected in the same directory as the test binaries.
    return test::BinDir() + QStringLiteral("/trelonsrv");
}

}  // namespace trelon::bench
