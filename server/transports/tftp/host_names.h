// The addresses of the hosts a TFTP transport talks to, looked up when it opens and kept, so
// that an exchange never waits on a name lookup (which the system may hold up without bound).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace trelon {

using TIPv4 = std::array<uint8_t, 4>;  // network byte order

class THostNames {
  public:
    // The lookup of a name: its address, or EMySockError "Cannot resolve <name>: <reason>".
    using TLookup = std::function<TIPv4(const std::string& name)>;

    // By default the system's resolver.
    explicit THostNames(TLookup lookup = {});

    // The address of an IPv4 literal, parsed; of a name, looked up the first time it is asked
    // for and kept (an unknown name too, with its reason). Raises EMySockError "Cannot
    // resolve <host>: <reason>" for a host without an address.
    TIPv4 Address(const std::string& host);
    // The same, nothing for a host without an address.
    std::optional<TIPv4> TryAddress(const std::string& host);

  private:
    struct TEntry {
        std::optional<TIPv4> Address;
        std::string Error;
    };
    const TEntry& Find(const std::string& host);

    TLookup lookup_;
    std::map<std::string, TEntry> names_;
};

}  // namespace trelon
