// The TFTP transport through a real SOCKS version 5 relay (dante) with user name login.
#include "dante_relay.h"
#include "log_text.h"
#include "tftp_fixture.h"
#include "tftp_gateway.h"

namespace trelon::test {
namespace {

class DanteTest : public TftpTest {
  protected:
    void SetUp() override {
        // The relay gets its files in the fixture's folder; a relay that never listened stops the
        // test here, showing danted's reason and log.
        relay_ = std::make_unique<TDanteRelay>(dir_);
        ASSERT_NE(relay_->Port(), 0) << relay_->Error() << "\n" << relay_->Output();
    }
    void TearDown() override {
        // danted's log is printed only for a failed test, before reset ends the relay.
        if (HasFailure() && relay_) std::fprintf(stderr, "danted:\n%s", relay_->Output().c_str());
        relay_.reset();
    }

    // The direct options with a 10000 read timeout, sent instead through the relay on loopback as
    // the test account with the given password.
    TTftpOptions Through(uint16_t gatewayPort, const std::string& password) {
        TTftpOptions o = Direct(gatewayPort, 10000);
        o.UseSocks = true;
        o.ProxyHost = "127.0.0.1";
        o.ProxyPort = relay_->Port();
        o.ProxyUser = kRelayUser;
        o.ProxyPassword = password;
        return o;
    }

    std::unique_ptr<TDanteRelay> relay_;
};

TEST_F(DanteTest, WithTheRightPasswordTheGatewaysAnswerComesThroughTheRelay) {
    sim::TTftpGateway gateway({}, [](const TBytes& r) {
        // 700 bytes make two blocks (512 + 188); the transport keeps the first 600, which begin
        // with the echoed request.
        TBytes a(700, 0x33);  // two blocks through the relay
        std::copy(r.begin(), r.end(), a.begin());
        return a;
    });
    int32_t id = Factory().GetTransport(TftpProps(Through(gateway.Port(), kRelayPassword)));
    ASSERT_NE(id, kNoID);
    std::optional<TBytes> answer = Exchange(id, {1, 3, 0, 10});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 600u);
    EXPECT_EQ(TBytes(answer->begin(), answer->begin() + 4), TBytes({1, 3, 0, 10}));
    EXPECT_EQ((*answer)[599], 0x33);
    EXPECT_EQ(gateway.Names(), std::vector<std::string>{"=0103000A"});
}

TEST_F(DanteTest, AWrongPasswordFailsTheExchangeAndTheNextOneWorks) {
    sim::TTftpGateway gateway;
    int32_t id = Factory().GetTransport(TftpProps(Through(gateway.Port(), "wrong-secret")));
    ASSERT_NE(id, kNoID);
    EXPECT_FALSE(Exchange(id, {7}));
    // The same transport switches to the right password, so the second exchange shows that a
    // failed login leaves the transport usable.
    Factory().FindTransport(id)->SetProps(TftpProps(Through(gateway.Port(), kRelayPassword)));
    EXPECT_EQ(Exchange(id, {8}), TBytes({8}));
    std::string log = Log();
    EXPECT_EQ(CountOccurrences(
                  log, "Ошибка в транспорте " + std::to_string(id) + ": Bad username or password"),
              1);
    // Neither password may appear anywhere in the log.
    EXPECT_EQ(CountOccurrences(log, "wrong-secret"), 0);
    EXPECT_EQ(CountOccurrences(log, kRelayPassword), 0);
}

}  // namespace
}  // namespace trelon::test
