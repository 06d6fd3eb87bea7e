// The TFTP transport under a factory of its own, with a master that records what the
// transport hands back, and the server log for checking its lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/server_factory.h"
#include "logged_factory.h"
#include "recording_master.h"
#include "test_dir.h"

namespace trelon::test {

using TBytes = std::vector<uint8_t>;

struct TTftpOptions {
    std::string Host = "127.0.0.1";
    int32_t Port = 69;
    int32_t ReadTimeout = 4000;
    bool UseSocks = false;
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
};

TVariant TftpProps(const TTftpOptions& o);
// To a gateway on loopback without a proxy.
TTftpOptions Direct(int32_t port, int32_t readTimeout = 4000);

class TftpTest : public ::testing::Test {
  protected:
    TftpTest();
    ~TftpTest() override;

    TServerFactory& Factory() { return factory_.Factory(); }
    // Queues the request on the transport; the answer's bytes, or nothing for a failed
    // exchange.
    std::optional<TBytes> Exchange(int32_t transportID, const TBytes& request);
    void Queue(int32_t transportID, const TBytes& request);
    std::optional<TBytes> NextAnswer();
    std::string Log() { return factory_.Log(); }

    TTestDir dir_{"tftp"};
    TLoggedFactory factory_{dir_};
    std::shared_ptr<TRecordingMaster> master_;
};

}  // namespace trelon::test
