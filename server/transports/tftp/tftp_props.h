// The settings of the TFTP transport as they come in a props array:
//   [3, host, port, read timeout ms, use SOCKS, proxy host, proxy port, proxy user,
//    proxy password]
// Elements missing at the end keep their defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "variant.h"

namespace trelon {

inline constexpr int32_t kMaxTftpReadTimeout = 60'000;

struct TTftpSettings {
    std::string Host = "localhost";
    int32_t Port = 69;
    int32_t ReadTimeout = 4000;
    bool UseSocks = false;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
};

// The settings of a props array of kind 3, or nothing with the reason in *error: not a
// one-dimensional array, another kind, an empty host, a port outside 1-65535 or a read
// timeout outside 1-60000 ms. The reason never holds the proxy credentials.
std::optional<TTftpSettings> ParseTftpProps(const TVariant& props, std::string* error);

}  // namespace trelon
