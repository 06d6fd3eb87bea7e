// The real server for one end-to-end test: a fresh folder with its settings file, the
// server process on a private bus, and its log printed when the test failed.
#pragma once

#include <QProcess>
#include <filesystem>
#include <string>

#include "private_bus.h"
#include "test_dir.h"

namespace trelon::test {

class TServerRun {
  public:
    // A fresh test folder named from prefix, holding TrelonSrv.ini with the settings.
    TServerRun(const std::string& prefix, const std::string& settings);
    // Stops the server and removes the folder; stop it (Finish) before what it talks to
    // goes away.
    ~TServerRun() { Stop(); }
    const std::filesystem::path& Dir() const { return dir_.Path(); }
    std::filesystem::path LogDir() const { return dir_ / "Logs"; }
    // Starts the server on the bus and waits until it owns its name; false when it never did.
    bool Start(TPrivateBus& bus);
    // Terminates the server if it runs and waits for it to end.
    void Stop();
    // Stops the server and prints its log when the test failed.
    void Finish();

  private:
    TTestDir dir_;
    QProcess server_;
};

}  // namespace trelon::test
