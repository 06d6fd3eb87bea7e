/*
 * Decides, before Qt starts, whether a display server can be reached and which Qt platform to
 * request. ChooseDisplay reads the environment and probes sockets only through TDisplayProbe
 * callbacks, so a fake probe can drive it. SystemDisplayProbe fills those callbacks with real
 * environment reads and socket connects. PrepareDisplay joins the two and sets QT_QPA_PLATFORM
 * when a platform was chosen.
 */
#include "display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QLibraryInfo>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace trelon {

namespace {

// Splits a ';' list and drops empty items: "wayland;;xcb" gives wayland and xcb.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ';');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// DISPLAY is "[host]:number[.screen]"; no host (or "unix") means the local socket.
bool XServerAnswers(const TDisplayProbe& probe) {
    const std::string display = probe.Env("DISPLAY");
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    // The number ends at the first dot after the colon, or at the end when there is none.
    // "host:10.0" gives host "host", number "10" and TCP port 6010, while ":0" gives the local
    // socket /tmp/.X11-unix/X0.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    // At most four digits keeps stoi and 6000 + number within range.
    const bool numeric = !number.empty() && number.size() <= 4 &&
                         number.find_first_not_of("0123456789") == std::string::npos;
    if (!numeric) return false;
    if (host.empty() || host == "unix") return probe.UnixAnswers("/tmp/.X11-unix/X" + number);
    return probe.TcpAnswers(host, 6000 + std::stoi(number));
}

// WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or an absolute path.
bool WaylandAnswers(const TDisplayProbe& probe) {
    const std::string name = probe.Env("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    if (name.front() == '/') return probe.UnixAnswers(name);
    const std::string dir = probe.Env("XDG_RUNTIME_DIR");
    return !dir.empty() && probe.UnixAnswers(dir + "/" + name);
}

// Platforms other than X11 and Wayland (offscreen, minimal, vnc ...) need no display server.
bool PlatformReachable(const TDisplayProbe& probe, const std::string& platform) {
    if (platform == "xcb") return XServerAnswers(probe);
    // Any platform whose name starts with "wayland" also needs the Wayland plugin to be installed.
    if (platform.rfind("wayland", 0) == 0)
        return WaylandAnswers(probe) && probe.WaylandPluginPresent();
    return true;
}

bool ConnectUnix(const std::string& path, bool abstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // The name must fit together with one extra zero byte: the leading zero of an abstract name,
    // or the terminating zero of a path.
    if (path.size() + offset >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A path counts its terminating zero. An abstract name starts with the zero left by addr{} and
    // counts no terminating zero.
    const socklen_t len =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

// A connection attempt that gives up after a second: a forwarded display may be gone.
bool ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    // Addresses are tried in the order getaddrinfo gives them, until one connects.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        // The socket is non-blocking, so connect returns at once with EINPROGRESS and poll bounds
        // the wait.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            // The connection counts as made when the socket becomes writable within 1000 ms and
            // SO_ERROR is 0; a refused connection reports its error there.
            ok = ::poll(&p, 1, 1000) == 1 &&
                 ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

}  // namespace

TDisplayChoice ChooseDisplay(const TDisplayProbe& probe) {
    const std::string named = probe.Env("QT_QPA_PLATFORM");
    if (!named.empty()) {
        // The first listed platform that can be reached is taken, and the empty Platform leaves
        // the variable as the user set it.
        for (const std::string& platform : SplitList(named))
            if (PlatformReachable(probe, platform)) return {true, "", "platform " + platform};
        return {false, "", "no display for QT_QPA_PLATFORM=" + named};
    }
    const bool wayland = WaylandAnswers(probe) && probe.WaylandPluginPresent();
    const bool x = XServerAnswers(probe);
    // When both displays are reachable, no platform is forced.
    if (wayland && x) return {true, "", "Wayland and X11 displays"};
    // Wayland comes first in the list, with xcb after it as the alternative.
    if (wayland) return {true, "wayland;xcb", "Wayland display"};
    if (x) return {true, "xcb", "X11 display"};
    return {false, "", "no display (DISPLAY, WAYLAND_DISPLAY)"};
}

TDisplayProbe SystemDisplayProbe() {
    TDisplayProbe probe;
    probe.Env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    probe.UnixAnswers = [](const std::string& path) {
        // Tries the name as a path on disk first, then the same name in the abstract namespace.
        return ConnectUnix(path, false) || ConnectUnix(path, true);
    };
    probe.TcpAnswers = ConnectTcp;
    probe.WaylandPluginPresent = [] {
        // Looks for a Wayland platform plugin file in Qt's plugin directory.
        QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        return !dir.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
    };
    return probe;
}

bool PrepareDisplay(std::string* reason) {
    const TDisplayChoice choice = ChooseDisplay(SystemDisplayProbe());
    // The third argument of 1 overwrites any existing value; an empty choice leaves
    // QT_QPA_PLATFORM untouched.
    if (!choice.Platform.empty()) ::setenv("QT_QPA_PLATFORM", choice.Platform.c_str(), 1);
    if (reason) *reason = choice.Reason;
    return choice.Reachable;
}

}  // namespace trelon
