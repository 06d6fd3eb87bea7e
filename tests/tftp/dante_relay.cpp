/*
 * Runs the dante SOCKS relay as a child process for one test. The constructor writes passwd, group
 * and shadow files holding the current user and the relay's test account, then tries up to three
 * free loopback ports. Start writes danted.conf for one port, checks it with danted -V, and forks
 * danted with nss_wrapper pointed at those files, so the relay looks accounts up there. port_
 * stays 0 and error_ holds a reason while no start succeeded; Output reads what danted logged, and
 * the destructor ends danted's whole process group.
 */
#include "dante_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "loopback_socket.h"

namespace trelon::test {

namespace {

// SHA-512 crypt of kRelayPassword, for this test account only.
constexpr const char* kRelayHash =
    "$6$trelontest$.oe2K.ibsAalechkXsd0/"
    "1ImMvLmaIPbCzRQCeuYqajQUedrH.7QmFrOUETd4.C.9po1xHDaKs6mOh9y58PCZ.";

// True when a TCP connect to the loopback port succeeds, which is how the parent sees that danted
// listens; the socket is closed either way.
bool Accepts(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

std::string TDanteRelay::Binary() {
    for (const char* p : {"/usr/sbin/danted", "/usr/local/sbin/danted"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// The current user keeps its real uid and gid, since danted runs as that user for both privileged
// and unprivileged work; the test account gets the fixed id 4242 and the crypt hash as its shadow
// entry.
TDanteRelay::TDanteRelay(const std::filesystem::path& dir) : dir_(dir) {
    passwd* me = getpwuid(getuid());
    std::string user = me ? me->pw_name : "root";
    std::ofstream(dir_ / "passwd")
        << user << ":x:" << getuid() << ":" << getgid() << "::/nonexistent:/bin/false\n"
        << kRelayUser << ":x:4242:4242::/nonexistent:/bin/false\n";
    std::ofstream(dir_ / "group") << user << ":x:" << getgid() << ":\n"
                                  << kRelayUser << ":x:4242:\n";
    std::ofstream(dir_ / "shadow") << user << ":*:19000:0:99999:7:::\n"
                                   << kRelayUser << ":" << kRelayHash << ":19000:0:99999:7:::\n";
    // The free port may be taken by another test before danted binds it: a few tries.
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt)
        Start(user, FreeLoopbackPort(SOCK_STREAM));
}

void TDanteRelay::Start(const std::string& user, uint16_t port) {
    std::ofstream(dir_ / "danted.conf")
        << "logoutput: stderr\n"
        << "internal: 127.0.0.1 port = " << port << "\n"
        << "external: 127.0.0.1\n"
        << "socksmethod: username\n"
        << "user.privileged: " << user << "\n"
        << "user.unprivileged: " << user << "\n"
        << "client pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n"
        << "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
        << "  command: udpassociate udpreply\n  protocol: tcp udp\n}\n";
    std::string binary = Binary();
    std::string check = binary + " -V -f " + (dir_ / "danted.conf").string() + " 2>" +
                        (dir_ / "check.log").string();
    // A configuration danted rejects would make the child exit at once; checking it first gives a
    // clear error and no fork at all.
    if (std::system(check.c_str()) != 0) {
        error_ = "danted -V refused the configuration";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The child leads its own process group, so kill(-pid_) reaches danted and any process it
        // starts.
        setpgid(0, 0);
        int out = open((dir_ / "danted.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Both stdout and stderr go to danted.log, which Output reads; with logoutput: stderr the
        // relay's own log lands there too.
        dup2(out, 1);
        dup2(out, 2);
        setenv("TMPDIR", dir_.c_str(), 1);
        setenv("LD_PRELOAD", "libnss_wrapper.so", 1);
        setenv("NSS_WRAPPER_PASSWD", (dir_ / "passwd").c_str(), 1);
        setenv("NSS_WRAPPER_GROUP", (dir_ / "group").c_str(), 1);
        setenv("NSS_WRAPPER_SHADOW", (dir_ / "shadow").c_str(), 1);
        execl(binary.c_str(), "danted", "-f", (dir_ / "danted.conf").c_str(), "-p",
              (dir_ / "danted.pid").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid_, pid_);  // either side may get there first
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts(port)) {
            port_ = port;
            return;
        }
        // A child that exited before listening is reaped here and pid_ cleared, so the destructor
        // signals nothing.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "danted ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "danted did not accept connections within 30 s";
    // On timeout the whole group is terminated and reaped; port_ stays 0, so the constructor may
    // try another port.
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

TDanteRelay::~TDanteRelay() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::string TDanteRelay::Output() const {
    std::ifstream in(dir_ / "danted.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace trelon::test
