#include "server_run.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDBusConnectionInterface>

#include <fstream>

#include "log_text.h"

namespace trelon::test {

namespace fs = std::filesystem;

TServerRun::~TServerRun() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

void TServerRun::Prepare(const std::string& prefix, const std::string& settings) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (prefix + "_" + std::to_string(::getpid()) + "_" + (test ? test->name() : "suite"));
    fs::create_directories(dir_);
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
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    server_.waitForFinished(20'000);
}

void TServerRun::Finish() {
    Stop();
    PrintLogOnFailure(LogDir());
}

}  // namespace trelon::test
