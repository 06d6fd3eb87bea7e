// The real server on a private bus, one virtual line whose end A the server's BBComMaster
// objects open, and a client; shared by the BBComMaster suites.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bb_client.h"
#include "bus/wire_value.h"
#include "private_bus.h"
#include "virtual_line.h"

namespace trelon::test {

// Results as clients see them.
enum { kOK = 0, kNO = 1, kERL = 2, kERD = 3, kERC = 4 };

// Each test gets its own fixture: a temporary directory, a private bus, a virtual line, a running
// server process and one client connection. The server and the objects the clients create on it
// are real; only the bus and the line are private to the test.
class BBServerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterWireTypes();
        // The directory name carries the process id and the test name, so concurrent test
        // processes and consecutive tests never share files.
        dir_ = std::filesystem::temp_directory_path() /
               ("bbobj_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // The server's --config points at this file, so it must exist before StartServer runs.
        std::ofstream(dir_ / "TrelonSrv.ini") << "[LogKeeper]\nKeepLog=0\n";
        bus_ = std::make_unique<TPrivateBus>(QString());
        line_ = MakeLine("server", "device");
        StartServer();
        // The client connects only after StartServer has seen the server's service registered, so
        // its first calls find the server.
        client_ = std::make_unique<TBBClient>(bus_->Connect("client"));
    }
    void TearDown() override {
        // Teardown reverses the setup. The client goes first, so its connection is gone before the
        // server is told to end, and the server is stopped before the line and bus it uses are
        // destroyed.
        client_.reset();
        StopServer();
        line_.reset();
        bus_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::unique_ptr<TVirtualLine> MakeLine(const std::string& a, const std::string& b) {
        TLineOptions options;
        options.Directory = dir_;
        options.NameA = a;
        options.NameB = b;
        return std::make_unique<TVirtualLine>(options);
    }
    void StartServer() {
        server_.setProcessChannelMode(QProcess::ForwardedChannels);
        server_.start(BinDir() + "/trelonsrv",
                      {"--config", QString::fromStdString((dir_ / "TrelonSrv.ini").string()),
                       "--log-dir", QString::fromStdString((dir_ / "Logs").string())});
        // Registration is polled over a separate "probe" connection. A failed ASSERT here returns
        // only from StartServer, and SetUp then carries on.
        QDBusConnection probe = bus_->Connect("probe");
        ASSERT_TRUE(WaitUntil(
            [&] { return probe.interface()->isServiceRegistered("TrelonSrv.Server").value(); }));
    }
    void StopServer() {
        // This does nothing when the server has already ended, for example after a test terminated
        // it itself. Otherwise it sends terminate and waits up to 20 s.
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        server_.waitForFinished(20000);
    }
    static QString PortOf(const TVirtualLine& line) {
        return QString::fromStdString(line.Path(TEnd::A).string());
    }
    // Opens the line's end A at the speed and line type; true once attached.
    static bool Attach(TBBClient& c, const TVirtualLine& line, int linkType = 0,
                       int speed = 19200) {
        c.Set("ComPort", PortOf(line));
        c.Set("ComSpeed", speed);
        c.Set("LinkType", linkType);
        // An empty reply from Connect counts as not attached.
        return c.Connect(true).value_or(false);
    }
    // This counts the bytes the server has written toward the device end since the line was made.
    uint64_t SentToDevice() const { return line_->Counters(TDirection::AtoB).SentBytes; }

    std::filesystem::path dir_;
    std::unique_ptr<TPrivateBus> bus_;
    std::unique_ptr<TVirtualLine> line_;
    QProcess server_;
    std::unique_ptr<TBBClient> client_;
};

}  // namespace trelon::test
