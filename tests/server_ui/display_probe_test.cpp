// Whether the server makes a window: the environment and which display sockets answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <map>
#include <set>

#include "display_probe.h"
#include "test_dir.h"

namespace trelon {
namespace {

// Answers probe questions from its own fields. An unset variable reads as an empty string, a Unix
// path answers only if listed, and TCP is looked up as "host:port".
struct TFakeSystem {
    std::map<std::string, std::string> Env;
    std::set<std::string> Listening;  // unix paths and "host:port"
    bool WaylandPlugin = true;

    // The lambdas capture this, so the probe must not outlive the TFakeSystem that made it.
    TDisplayProbe Probe() const {
        return {[this](const char* name) {
                    auto it = Env.find(name);
                    return it == Env.end() ? std::string() : it->second;
                },
                [this](const std::string& path) { return Listening.count(path) > 0; },
                [this](const std::string& host, int port) {
                    return Listening.count(host + ":" + std::to_string(port)) > 0;
                },
                [this] { return WaylandPlugin; }};
    }
};

TEST(DisplayProbe, DecidesFromTheEnvironmentAndTheSocketsThatAnswer) {
    const std::string x0 = "/tmp/.X11-unix/X0";
    const std::string wl = "/run/user/1000/wayland-0";
    using TEnv = std::map<std::string, std::string>;
    const TEnv wayland = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    auto with = [](TEnv env, const std::string& key, const std::string& value) {
        env[key] = value;
        return env;
    };
    struct TCase {
        const char* Name;
        TEnv Env;
        std::set<std::string> Listening;
        bool Reachable;
        std::string Platform;  // put into QT_QPA_PLATFORM
        bool Plugin = true;    // the Wayland platform plugin is installed
    };
    // "localhost:10.0" is probed at port 6000 plus display 10. A relative WAYLAND_DISPLAY needs
    // XDG_RUNTIME_DIR to form the socket path, while an absolute one stands alone. When both
    // servers answer, or a platform is already named and reachable, the platform is left empty. A
    // named xcb still needs DISPLAY.
    const std::vector<TCase> cases = {
        {"nothing set", {}, {x0, wl}, false, ""},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true, ""},
        {"X", {{"DISPLAY", ":0"}}, {x0}, true, "xcb"},
        {"X with screen", {{"DISPLAY", "unix:0.0"}}, {x0}, true, "xcb"},
        {"X silent", {{"DISPLAY", ":0"}}, {}, false, ""},
        {"X garbage", {{"DISPLAY", "nonsense"}}, {x0}, false, ""},
        {"X forwarded", {{"DISPLAY", "localhost:10.0"}}, {"localhost:6010"}, true, "xcb"},
        {"X forwarded, gone", {{"DISPLAY", "localhost:10.0"}}, {}, false, ""},
        {"Wayland", wayland, {wl}, true, "wayland;xcb"},
        {"Wayland, no plugin", wayland, {wl}, false, "", false},
        {"Wayland by path", {{"WAYLAND_DISPLAY", wl}}, {wl}, true, "wayland;xcb"},
        {"Wayland, no runtime dir", {{"WAYLAND_DISPLAY", "wayland-0"}}, {wl}, false, ""},
        {"both: the library's choice", with(wayland, "DISPLAY", ":0"), {x0, wl}, true, ""},
        {"only Xwayland up", with(wayland, "DISPLAY", ":0"), {x0}, true, "xcb"},
        {"xcb named, no X", {{"QT_QPA_PLATFORM", "xcb"}}, {x0}, false, ""},
        {"xcb named, X up", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, {x0}, true, ""},
        {"named list", with(wayland, "QT_QPA_PLATFORM", "xcb;wayland"), {wl}, true, ""},
    };
    for (const TCase& c : cases) {
        TFakeSystem system{c.Env, c.Listening, c.Plugin};
        const TDisplayChoice choice = ChooseDisplay(system.Probe());
        EXPECT_EQ(choice.Reachable, c.Reachable) << c.Name;
        EXPECT_EQ(choice.Platform, c.Platform) << c.Name;
        // Every decision, reachable or not, must carry a reason.
        EXPECT_FALSE(choice.Reason.empty()) << c.Name;
    }
}

// The real probe against sockets of the test's own: listening, and closed.
TEST(DisplayProbe, SystemProbeTellsListeningSocketsFromClosedOnes) {
    test::TTestDir dir("display_probe");
    const std::string path = (dir / "X7").string();
    // A Unix socket listening in the test's own directory, probed like an X socket.
    const int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::strncpy(un.sun_path, path.c_str(), sizeof un.sun_path - 1);
    ASSERT_EQ(::bind(local, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    ASSERT_EQ(::listen(local, 4), 0);
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof in;
    // The address's port is zero from in{}, so the kernel picks a free loopback port, read back
    // with getsockname.
    ASSERT_EQ(::bind(tcp, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    ASSERT_EQ(::listen(tcp, 4), 0);
    ASSERT_EQ(::getsockname(tcp, reinterpret_cast<sockaddr*>(&in), &size), 0);
    const int port = ntohs(in.sin_port);

    const TDisplayProbe probe = SystemDisplayProbe();
    EXPECT_TRUE(probe.UnixAnswers(path));
    EXPECT_TRUE(probe.TcpAnswers("127.0.0.1", port));
    ::close(local);
    ::close(tcp);
    // Closing leaves the socket file in place, but nothing listens, so the probe must say no.
    EXPECT_FALSE(probe.UnixAnswers(path));
    EXPECT_FALSE(probe.UnixAnswers((dir / "none").string()));
    // The closed port refuses the connection.
    EXPECT_FALSE(probe.TcpAnswers("127.0.0.1", port));
}

}  // namespace
}  // namespace trelon
