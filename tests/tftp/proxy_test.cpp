// The SOCKS client against a scripted proxy: replies the real relay never gives (failure
// codes, other address types, replies in pieces or cut short) and a relay that answers
// from the unspecified address and mixes fragments and strangers into its datagrams.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "log_text.h"
#include "loopback_socket.h"
#include "tftp_fixture.h"

namespace trelon::test {
namespace {

// Reads exactly count bytes (less when the peer closes or 20 s pass).
TBytes ReadSome(int fd, size_t count) {
    TBytes got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        uint8_t b[256];
        ssize_t n = recv(fd, b, std::min(sizeof b, count - got.size()), 0);
        if (n <= 0) break;
        got.insert(got.end(), b, b + n);
    }
    return got;
}

class TScriptedProxy {
  public:
    // method: the reply to the greeting; reply: the reply to the association request, sent
    // in the pieces given; relay: reply with BND 0.0.0.0 and the port of a relay of its own.
    TScriptedProxy(TBytes method, std::vector<TBytes> reply, bool relay)
        : method_(std::move(method)), reply_(std::move(reply)), relay_(relay) {
        listen_ = LoopbackSocket(SOCK_STREAM, &port_);
        listen(listen_, 1);
        udp_ = LoopbackSocket(SOCK_DGRAM, &udpPort_);
        if (relay_)
            reply_ = {{5, 0, 0}, {1, 0, 0, 0}, {0, uint8_t(udpPort_ >> 8), uint8_t(udpPort_)}};
        thread_ = std::thread([this] { Run(); });
    }
    ~TScriptedProxy() {
        shutdown(listen_, SHUT_RDWR);
        thread_.join();
        close(listen_);
        close(udp_);
    }
    uint16_t Port() const { return port_; }
    // Everything the client sent on the TCP connection after its greeting.
    TBytes AfterGreeting() const { return afterGreeting_; }
    // The header of the read request that reached the relay.
    TBytes RequestHeader() const { return requestHeader_; }

  private:
    void Run() {
        int c = accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        ReadSome(c, 4);
        send(c, method_.data(), method_.size(), MSG_NOSIGNAL);
        afterGreeting_ = ReadSome(c, 10);  // the association request for 0.0.0.0:0
        for (const TBytes& piece : reply_) {
            send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (relay_) Relay();
        close(c);
    }
    // Answers the read request with a fragment, a datagram of a stranger and then the data.
    void Relay() {
        pollfd p{udp_, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) return;
        uint8_t in[1024];
        sockaddr_in client{};
        socklen_t len = sizeof client;
        ssize_t n = recvfrom(udp_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&client), &len);
        if (n < 10) return;
        size_t headerSize = in[3] == 3 ? 4 + 1 + size_t(in[4]) + 2 : 10;
        requestHeader_.assign(in, in + std::min(size_t(n), headerSize));
        // The relay names the gateway by the address it found: 127.0.0.1, port 6969.
        TBytes header{0, 0, 0, 1, 127, 0, 0, 1, 0x1B, 0x39};
        auto send = [&](TBytes head, TBytes data) {
            head.insert(head.end(), data.begin(), data.end());
            sendto(udp_, head.data(), head.size(), 0, reinterpret_cast<sockaddr*>(&client), len);
        };
        TBytes fragment = header;
        fragment[2] = 1;
        send(fragment, {0, 3, 0, 1, 'X'});
        TBytes stranger = header;
        stranger[9] ^= 1;
        send(stranger, {0, 3, 0, 1, 'Y'});
        send(header, {0, 3, 0, 1, 'o', 'k'});
        ReadSome(udp_, 1);  // the acknowledgement
    }

    TBytes method_;
    std::vector<TBytes> reply_;
    bool relay_;
    int listen_ = -1;
    int udp_ = -1;
    uint16_t port_ = 0;
    uint16_t udpPort_ = 0;
    TBytes afterGreeting_;
    TBytes requestHeader_;
    std::thread thread_;
};

struct TProxyCase {
    const char* Name;
    TBytes Method;
    std::vector<TBytes> Reply;
    const char* Failure;  // %P: the proxy's port
};

void PrintTo(const TProxyCase& c, std::ostream* out) {
    *out << c.Name;
}

TTftpOptions ThroughProxy(uint16_t proxyPort) {
    // The gateway is never reached: the relay of the scripted proxy answers for it.
    TTftpOptions o = Direct(6969, 3000);
    o.UseSocks = true;
    o.ProxyHost = "127.0.0.1";
    o.ProxyPort = proxyPort;
    o.ProxyUser = "someone";
    o.ProxyPassword = "secret";
    return o;
}

class ProxyReplyTest : public TftpTest, public ::testing::WithParamInterface<TProxyCase> {};

TEST_P(ProxyReplyTest, TheExchangeFailsWithTheReplysText) {
    const TProxyCase& c = GetParam();
    TScriptedProxy proxy(c.Method, c.Reply, false);
    int32_t id = Factory().GetTransport(TftpProps(ThroughProxy(proxy.Port())));
    EXPECT_FALSE(Exchange(id, {1}));
    std::string failure = c.Failure;
    if (size_t at = failure.find("%P"); at != std::string::npos)
        failure.replace(at, 2, std::to_string(proxy.Port()));
    std::string line = "Ошибка в транспорте " + std::to_string(id) + ": " + failure + "\r\n";
    EXPECT_EQ(CountOccurrences(Log(), line), 1);
}

const TBytes kNoAuth{5, 0};
INSTANTIATE_TEST_SUITE_P(
    Replies, ProxyReplyTest,
    ::testing::Values(
        TProxyCase{"Ruleset",
                   kNoAuth,
                   {{5, 2, 0, 1, 0, 0, 0, 0, 0, 0}},
                   "Connection not allowed by ruleset"},
        TProxyCase{"IPv6", kNoAuth, {{5, 0, 0, 4}, TBytes(18, 0)}, "Address type not supported"},
        TProxyCase{"CutShort", kNoAuth, {{5, 0, 0, 1, 127, 0}}, ""},
        TProxyCase{"OtherMethod", {5, 0x80}, {}, "No acceptable methods"},
        TProxyCase{"NotVersion5", {4, 0}, {}, "Socks v5 reqired"},
        TProxyCase{"Silent", {}, {}, "Read timeout from 127.0.0.1:%P"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TftpTest, WithoutLoginTheRelayInPiecesAtTheProxysAddressCarriesTheAnswer) {
    TScriptedProxy proxy(kNoAuth, {}, true);
    int32_t id = Factory().GetTransport(TftpProps(ThroughProxy(proxy.Port())));
    EXPECT_EQ(Exchange(id, {1}), TBytes({'o', 'k'}));
    // No user name or password was sent: the association request came right away.
    EXPECT_EQ(proxy.AfterGreeting(), TBytes({5, 3, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(proxy.RequestHeader(), TBytes({0, 0, 0, 1, 127, 0, 0, 1, 0x1B, 0x39}));
    EXPECT_EQ(CountOccurrences(Log(), "secret"), 0);
}

// A gateway name that only the proxy can resolve goes to the relay as a name.
TEST_F(TftpTest, AGatewayNameGoesToTheRelayUnresolved) {
    TScriptedProxy proxy(kNoAuth, {}, true);
    TTftpOptions o = ThroughProxy(proxy.Port());
    o.Host = "gw.invalid";
    int32_t id = Factory().GetTransport(TftpProps(o));
    EXPECT_EQ(Exchange(id, {1}), TBytes({'o', 'k'}));
    TBytes header{0, 0, 0, 3, 10, 'g', 'w', '.', 'i', 'n', 'v', 'a', 'l', 'i', 'd', 0x1B, 0x39};
    EXPECT_EQ(proxy.RequestHeader(), header);
}

// A proxy whose queue of connections is full never answers the connection request; the
// attempt ends with the read timeout, not after minutes of repeated requests.
TEST_F(TftpTest, AProxyThatNeverAcceptsFailsWithinTheReadTimeout) {
    uint16_t port = 0;
    int full = LoopbackSocket(SOCK_STREAM, &port);
    ASSERT_EQ(listen(full, 0), 0);
    uint16_t unused = 0;
    int first = LoopbackSocket(SOCK_STREAM, &unused);  // fills the queue, never accepted
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ASSERT_EQ(connect(first, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    TTftpOptions o = ThroughProxy(port);
    o.ReadTimeout = 1000;
    int32_t id = Factory().GetTransport(TftpProps(o));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Exchange(id, {1}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(CountOccurrences(Log(), ": Connect timeout to 127.0.0.1:" + std::to_string(port)), 1);
    close(first);
    close(full);
}

}  // namespace
}  // namespace trelon::test
