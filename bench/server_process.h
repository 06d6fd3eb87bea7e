// The server run as a child process on the private bus, with a settings file of the
// benchmark's choosing; it is stopped with SIGTERM when this object goes.
#pragma once

#include <sys/types.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "private_bus.h"

namespace trelon::bench {

class TServerProcess {
  public:
    // Writes `ini` as the settings file in dir, starts `binary` and waits until it owns its
    // bus name; throws when it does not.
    TServerProcess(test::TPrivateBus& bus, const std::filesystem::path& dir, const std::string& ini,
                   const QString& binary);
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    pid_t Pid() const { return pid_t(process_.processId()); }
    bool Running() const { return process_.state() == QProcess::Running; }
    // Ends the server in order; its exit code, or -1 when it crashed or would not end.
    int Stop();

  private:
    QProcess process_;
};

// The server built beside the benchmarks.
QString DefaultServerBinary();

}  // namespace trelon::bench
