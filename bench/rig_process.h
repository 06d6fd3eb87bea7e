// A rig simulator run as a child process on a line of its own, and the reads each of its
// devices answers. It is told to quit (killed if it will not) when this object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <string>

#include "bench_client.h"

namespace trelon::bench {

// A rig device: its name, its address and a read it answers.
struct TRigDevice {
    const char* Name;
    int Address;
    TReadRequest Read;
};
extern const std::array<TRigDevice, 4> kRigDevices;

class TRigProcess {
  public:
    // Starts `binary` with its line in dir under name, at the speed, with the further
    // arguments; waits for the port it prints and throws when none comes.
    TRigProcess(const QString& binary, const std::filesystem::path& dir, const QString& name,
                int baud, const QStringList& more = {});
    ~TRigProcess();
    TRigProcess(const TRigProcess&) = delete;
    TRigProcess& operator=(const TRigProcess&) = delete;
    const std::string& Port() const { return port_; }

  private:
    QProcess process_;
    std::string port_;
};

}  // namespace trelon::bench
