/*
 * Keeps each host's address or lookup error in a map from its first request, so Address and
 * TryAddress ask the lookup at most once per host.
 */
#include "transports/tftp/host_names.h"

#include <cstring>

#include "transports/tftp/id_component.h"
#include "transports/tftp/socks_messages.h"
#include "transports/tftp/tftp_errors.h"

namespace trelon {

THostNames::THostNames(TLookup lookup) : lookup_(std::move(lookup)) {
    // An empty lookup is replaced by the system resolver through ResolveIPv4, keeping only the
    // address bytes.
    if (!lookup_)
        lookup_ = [](const std::string& name) {
            sockaddr_in a = ResolveIPv4(name, 0);
            TIPv4 ip;
            std::memcpy(ip.data(), &a.sin_addr.s_addr, ip.size());
            return ip;
        };
}

const THostNames::TEntry& THostNames::Find(const std::string& host) {
    auto found = names_.find(host);
    if (found != names_.end()) return found->second;
    TEntry entry;
    // An IPv4 literal is parsed directly and never reaches the lookup.
    if (std::optional<TIPv4> literal = ParseIPv4Literal(host)) {
        entry.Address = literal;
    } else {
        try {
            entry.Address = lookup_(host);
        } catch (const EMySockError& e) {
            entry.Error = e.what();
        }
    }
    // The returned reference stays valid because std::map never moves its nodes on insert.
    return names_.emplace(host, std::move(entry)).first->second;
}

TIPv4 THostNames::Address(const std::string& host) {
    const TEntry& e = Find(host);
    if (!e.Address) throw EMySockError(e.Error);
    return *e.Address;
}

std::optional<TIPv4> THostNames::TryAddress(const std::string& host) {
    return Find(host).Address;
}

}  // namespace trelon
