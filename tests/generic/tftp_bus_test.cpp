// AnyTransport and AnyMaster over TFTP from end to end: the real server, a Python client on
// the bus, a real dante relay with user name login, and the rig's flowmeter behind a TFTP
// gateway on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "dante_relay.h"
#include "log_text.h"
#include "private_bus.h"
#include "rig_service.h"
#include "server_run.h"
#include "tftp_gateway.h"

namespace trelon::test {
namespace {

class TftpThroughARelayOnTheBus : public ::testing::Test {
  protected:
    void SetUp() override {
        relay_ = std::make_unique<TDanteRelay>(server_.Dir());
        ASSERT_NE(relay_->Port(), 0) << relay_->Error() << "\n" << relay_->Output();
        // Each request the gateway decodes is a Modbus frame for the flowmeter; its answer
        // is the file read back.
        const auto start = std::chrono::steady_clock::now();
        gateway_ = std::make_unique<sim::TTftpGateway>(
            sim::TGatewayKnobs{}, [this, start](const sim::TBytes& request) {
                const std::chrono::duration<double> now = std::chrono::steady_clock::now() - start;
                std::optional<rig::TAnswer> a =
                    service_.Serve(request, now.count(), rig_.Devices());
                return a ? a->Bytes : sim::TBytes{};
            });
        bus_ = std::make_unique<TPrivateBus>(QString());
        ASSERT_TRUE(server_.Start(*bus_));
    }
    void TearDown() override {
        server_.Finish();
        bus_.reset();
        gateway_.reset();
        if (HasFailure() && relay_) std::fprintf(stderr, "danted:\n%s", relay_->Output().c_str());
        relay_.reset();
    }

    TScriptRun RunClient(const std::string& password) {
        return RunPythonScript(*bus_, "generic/any_client.py",
                               {"--tftp", QString::number(gateway_->Port()), "--socks",
                                QString::number(relay_->Port()), "--user", kRelayUser, "--password",
                                QString::fromStdString(password), "--register", "26"},
                               120'000);
    }

    // First member: its folder goes last.
    TServerRun server_{"generic_tftp", "[LogKeeper]\nKeepLog=1\n"};
    rig::TRig rig_{0};
    rig::TRigService service_{rig_};
    std::unique_ptr<TDanteRelay> relay_;
    std::unique_ptr<sim::TTftpGateway> gateway_;
    std::unique_ptr<TPrivateBus> bus_;
};

TEST_F(TftpThroughARelayOnTheBus, AMasterReadsTheFlowmeterThroughTheRelay) {
    const TScriptRun run = RunClient(kRelayPassword);
    const std::string& out = run.Output;
    ASSERT_TRUE(run.Ended) << out;
    EXPECT_EQ(run.ExitCode, 0) << out;
    EXPECT_NE(out.find("name: ОДКС-5"), std::string::npos) << out;
    EXPECT_NE(out.find("(result 0)"), std::string::npos) << out;
    EXPECT_NE(out.find("register 26: 4 (result 0, QID 2, 6 elements)"), std::string::npos) << out;
    EXPECT_NE(out.find("states: [(3, 1, "), std::string::npos) << out;
    EXPECT_FALSE(gateway_->Names().empty());
    server_.Stop();
    EXPECT_EQ(CountOccurrences(ReadLogFolder(server_.LogDir()), kRelayPassword), 0);
}

// The relay refuses the login at every attempt: both requests end failed, none waits on.
TEST_F(TftpThroughARelayOnTheBus, AWrongPasswordEndsEveryRequestFailed) {
    const TScriptRun run = RunClient("wrong-secret");
    const std::string& out = run.Output;
    ASSERT_TRUE(run.Ended) << out;
    EXPECT_EQ(run.ExitCode, 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(name: .* \(result (\d+)\))"))) << out;
    EXPECT_NE(m[1], "0") << out;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(register 26: .* \(result (\d+), QID 2)")))
        << out;
    EXPECT_NE(m[1], "0") << out;
    EXPECT_TRUE(gateway_->Names().empty());
    server_.Stop();
    const std::string log = ReadLogFolder(server_.LogDir());
    EXPECT_GT(CountOccurrences(log, "Bad username or password"), 0) << log;
    EXPECT_EQ(CountOccurrences(log, "wrong-secret"), 0);
}

}  // namespace
}  // namespace trelon::test
