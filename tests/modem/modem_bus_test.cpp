// The modem transport from end to end: the real server, a Python client on the bus with
// AnyTransport and AnyMaster, and the modem substitute with libmodbus behind the call.
#include <gtest/gtest.h>
#include <modbus.h>

#include <cstdio>

#include "hayes_modem.h"
#include "log_text.h"
#include "modbus_replier.h"
#include "private_bus.h"
#include "server_run.h"
#include "virtual_line.h"

namespace trelon::test {
namespace {

class ModemOnTheBus : public ::testing::Test {
  protected:
    void SetUp() override {
        TLineOptions options;
        options.Directory = server_.Dir();
        line_ = std::make_unique<TVirtualLine>(options);
        map_ = modbus_mapping_new(0, 0, 16, 0);
        ASSERT_NE(map_, nullptr);
        map_->tab_registers[7] = 707;
        modem_ = std::make_unique<modem::THayesModem>(line_->Path(TEnd::B), 115200);
        modem_->With([&](modem::THayesEngine& e) {
            e.SetDialResults({"BUSY"});
            e.SetDataHandler(
                [&](std::span<const uint8_t> frame) { return replier_.Reply(frame, map_); });
        });
        bus_ = std::make_unique<TPrivateBus>(QString());
        ASSERT_TRUE(server_.Start(*bus_));
    }
    void TearDown() override {
        server_.Finish();
        bus_.reset();
        modem_.reset();
        if (map_) modbus_mapping_free(map_);
        line_.reset();
    }

    // First member: its folder goes last.
    TServerRun server_{"modem_bus", "[LogKeeper]\nKeepLog=1\n"};
    std::unique_ptr<TVirtualLine> line_;
    rig::TModbusReplier replier_;
    modbus_mapping_t* map_ = nullptr;
    std::unique_ptr<modem::THayesModem> modem_;
    std::unique_ptr<TPrivateBus> bus_;
};

// Busy at the first attempt, connected at the second; a register read over the call; the
// hang-up when the client disconnects.
TEST_F(ModemOnTheBus, APythonClientDialsReadsARegisterAndHangsUp) {
    const TScriptRun run = RunPythonScript(
        *bus_, "modem/modem_client.py",
        {QString::fromStdString(line_->Path(TEnd::A).string()), "5551234"}, 120'000);
    const std::string& out = run.Output;
    ASSERT_TRUE(run.Ended) << out;
    EXPECT_EQ(run.ExitCode, 0) << out;
    EXPECT_NE(out.find("register 7: 707 (result 0, QID 5)"), std::string::npos) << out;
    EXPECT_NE(out.find("states: [(3, 16, "), std::string::npos) << out;
    for (const char* step : {"(16, 5, ", "(5, 6, ", "(6, 10, ", "(10, 6, ", "(6, 15, ", "(15, 1, "})
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out;
    EXPECT_NE(out.find("(2, 0, -1)]"), std::string::npos) << out;
    // The hang-up follows the disconnect, on the server's factory thread.
    EXPECT_TRUE(modem_->WaitUntil(
        [](const modem::THayesEngine& e) {
            const std::vector<std::string>& c = e.Commands();
            return c.size() >= 2 && c.back() == "ATH0" && c[c.size() - 2] == "+++";
        },
        std::chrono::seconds(30)));
}

// During a 30 s dial with a release queued behind it, another client's Echo and its serial
// connect (to the port just let go) answer at once. The clients need 100 ms; the bound leaves
// room for a loaded machine and is still far below the dial.
TEST_F(ModemOnTheBus, OtherClientsAreAnsweredDuringALongDial) {
    modem_->With([](modem::THayesEngine& e) {
        e.SetDialResults({});
        e.SetDialDelay(std::chrono::seconds(30));
    });
    TLineOptions options;
    options.Directory = server_.Dir();
    options.NameA = "serialA";
    options.NameB = "serialB";
    TVirtualLine serial(options);
    const TScriptRun run = RunPythonScript(*bus_, "modem/busy_dial_client.py",
                                           {QString::fromStdString(line_->Path(TEnd::A).string()),
                                            QString::fromStdString(serial.Path(TEnd::A).string())},
                                           120'000);
    const std::string& out = run.Output;
    ASSERT_TRUE(run.Ended) << out;
    EXPECT_EQ(run.ExitCode, 0) << out;
    int echoMs = -1, connectMs = -1;
    const size_t at = out.find("echo ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "echo %d ms (value 77), serial connect %d ms", &echoMs,
                          &connectMs),
              2)
        << out;
    std::printf("%s", out.substr(at).c_str());
    EXPECT_LT(echoMs, 5000);
    EXPECT_LT(connectMs, 5000);
    EXPECT_NE(out.find("still dialling: True"), std::string::npos) << out;
    EXPECT_NE(out.find("(6, 15, "), std::string::npos) << "the dial was not aborted\n" << out;
    server_.Finish();  // before the serial line goes
}

}  // namespace
}  // namespace trelon::test
