// Names are looked up when a TFTP transport opens, once each, never in an exchange; a name
// that must be known here and is not fails the opening with the reason in the log.
#include "transports/tftp/host_names.h"
#include "log_text.h"
#include "tftp_fixture.h"
#include "tftp_gateway.h"
#include "transports/tftp/tftp_errors.h"

namespace trelon::test {
namespace {

TEST(HostNames, LiteralsAreParsedAndEachNameIsLookedUpOnce) {
    std::vector<std::string> lookups;
    // The lookup records each name it is asked for, knows only gw.example, and throws the
    // resolver's error for anything else.
    THostNames names([&](const std::string& name) -> TIPv4 {
        lookups.push_back(name);
        if (name == "gw.example") return {192, 0, 2, 7};
        throw EMySockError("Cannot resolve " + name + ": Name or service not known");
    });
    // Three rounds test the cache: literals must never be looked up, and each name, found or not,
    // only on the first round.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(names.Address("10.1.2.3"), (TIPv4{10, 1, 2, 3}));
        EXPECT_EQ(names.Address("gw.example"), (TIPv4{192, 0, 2, 7}));
        // TryAddress gives nothing instead of throwing for a name without an address.
        EXPECT_EQ(names.TryAddress("nowhere.example"), std::nullopt);
        try {
            names.Address("nowhere.example");
            ADD_FAILURE() << "no error for a name without an address";
        } catch (const EMySockError& e) {
            EXPECT_STREQ(e.what(), "Cannot resolve nowhere.example: Name or service not known");
        }
    }
    EXPECT_EQ(lookups, (std::vector<std::string>{"gw.example", "nowhere.example"}));
}

TEST_F(TftpTest, ANameWithoutAnAddressFailsTheOpeningWithTheReasonLogged) {
    TTftpOptions direct = Direct(69);
    direct.Host = "nosuch.invalid";
    TTftpOptions proxy = Direct(69);
    proxy.UseSocks = true;
    proxy.ProxyHost = "nosuch.invalid";
    proxy.ProxyPort = 1080;
    // Once as the gateway host and once as the proxy host: each must fail the opening, with the
    // resolver's reason in the log.
    for (const TTftpOptions& o : {direct, proxy})
        EXPECT_EQ(Factory().GetTransport(TftpProps(o)), kNoID) << o.Host << " " << o.ProxyHost;
    EXPECT_EQ(CountOccurrences(Log(), ": Cannot resolve nosuch.invalid: "), 2) << Log();
}

TEST_F(TftpTest, AGatewayByNameIsReachedOnEveryExchange) {
    sim::TTftpGateway gateway;
    TTftpOptions o = Direct(gateway.Port());
    // localhost is resolved when the transport opens; each of the three exchanges must then echo
    // its byte.
    o.Host = "localhost";
    int32_t id = Factory().GetTransport(TftpProps(o));
    ASSERT_NE(id, kNoID) << Log();
    for (uint8_t k = 1; k <= 3; ++k) EXPECT_EQ(Exchange(id, {k}), TBytes({k}));
}

}  // namespace
}  // namespace trelon::test
