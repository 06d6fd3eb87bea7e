// A real SOCKS version 5 relay for tests: Debian's dante server on loopback, with user name
// login against a shadow file of the test's own (through libnss_wrapper, so no system file
// and no root are needed), started and ended by the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace trelon::test {

// The user and password the relay knows (a test-only account).
inline constexpr const char* kRelayUser = "rigtest";
inline constexpr const char* kRelayPassword = "rig-pass-7";

class TDanteRelay {
  public:
    // What is missing to run the relay (danted, libnss_wrapper), or empty when nothing is.
    static std::string Missing();

    // Writes the configuration and the user files into dir and starts the relay; Port() is
    // 0 when it did not come up or cannot run here (Error() says why).
    explicit TDanteRelay(const std::filesystem::path& dir);
    ~TDanteRelay();
    TDanteRelay(const TDanteRelay&) = delete;
    TDanteRelay& operator=(const TDanteRelay&) = delete;

    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // What the relay wrote (of its last start).
    std::string Output() const;

  private:
    void Start(const std::string& user, uint16_t port);
    // Waits until the relay just started says it runs and takes connections on the port.
    void AwaitReady(uint16_t port);
    void End();

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace trelon::test
