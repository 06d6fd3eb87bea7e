/*
 * Runs a dante SOCKS relay on loopback for tests. The constructor writes passwd, group and shadow
 * files into the test folder. Start then writes danted.conf, has danted -V check it, and spawns
 * danted with libnss_wrapper preloaded so those files stand in for the system's. AwaitReady sets
 * port_ only once the fresh log and the port both show the relay up, so Port() stays 0 after any
 * failure and error_ holds the last reason. End signals and reaps the relay.
 */
#include "dante_relay.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "loopback_socket.h"

// The running process's environment, which TCommand copies so the relay inherits every entry it
// does not override.
extern char** environ;

namespace trelon::test {

namespace {

// SHA-512 crypt of kRelayPassword, for this test account only.
constexpr const char* kRelayHash =
    "$6$trelontest$.oe2K.ibsAalechkXsd0/"
    "1ImMvLmaIPbCzRQCeuYqajQUedrH.7QmFrOUETd4.C.9po1xHDaKs6mOh9y58PCZ.";
constexpr const char* kNssWrapper = "libnss_wrapper.so";
// What danted writes once its listening socket is up: "Dante/server[1/1] v1.4.2 running".
bool SaysRunning(const std::string& log) {
    // Looks for " running" only after the banner's start, so an earlier, unrelated "running" does
    // not count.
    size_t line = log.find("Dante/server[");
    return line != std::string::npos && log.find(" running", line) != std::string::npos;
}

std::string DantedBinary() {
    for (const char* p : {"/usr/sbin/danted", "/usr/local/sbin/danted"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// A plain TCP connect to loopback. Success only shows that something listens on the port, which is
// why AwaitReady also needs the log line.
bool Accepts(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A command line and an environment, laid out before the process is spawned: the new
// process only gets pointers into them (a threaded test may allocate nothing between fork
// and exec).
class TCommand {
  public:
    TCommand(std::vector<std::string> args, const std::filesystem::path& dir) : args_(args) {
        const std::vector<std::string> own = {
            "TMPDIR=" + dir.string(),
            std::string("LD_PRELOAD=") + kNssWrapper,
            "NSS_WRAPPER_PASSWD=" + (dir / "passwd").string(),
            "NSS_WRAPPER_GROUP=" + (dir / "group").string(),
            "NSS_WRAPPER_SHADOW=" + (dir / "shadow").string(),
        };
        // True when the entry names a variable set below. It compares the prefix up to and
        // including '=', so "TMPDIR=/x" matches but "TMPDIRX=1" does not, and an inherited
        // LD_PRELOAD is replaced rather than duplicated.
        auto overridden = [&](const std::string& entry) {
            for (const std::string& o : own)
                if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) return true;
            return false;
        };
        for (char** e = environ; e && *e; ++e)
            if (!overridden(*e)) env_.emplace_back(*e);
        env_.insert(env_.end(), own.begin(), own.end());
        // The pointers go into args_ and env_, which are not resized afterwards, so they stay
        // valid for as long as this object lives.
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (std::string& e : env_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }

    // Starts it in a process group of its own with standard output and error going to log;
    // its pid, or -1.
    pid_t Spawn(const std::filesystem::path& log) {
        posix_spawn_file_actions_t files;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&files);
        // Opens the log on descriptor 1 and duplicates it onto 2, so standard error, where the
        // configuration sends danted's log, lands in the same file, truncated on each start.
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawnattr_init(&attr);
        // Process group 0 with POSIX_SPAWN_SETPGROUP makes the child lead a new group whose id is
        // its pid. That lets End signal it, and any process it forks, with kill(-pid).
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        pid_t pid = -1;
        // posix_spawn does not search PATH, so argv_[0] must be a full path, which DantedBinary
        // gives.
        if (posix_spawn(&pid, argv_[0], &files, &attr, argv_.data(), envp_.data()) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

  private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
};

bool HasNssWrapper() {
    for (const char* dir :
         {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib", "/usr/local/lib"})
        if (std::filesystem::exists(std::filesystem::path(dir) / kNssWrapper)) return true;
    return false;
}

}  // namespace

std::string TDanteRelay::Missing() {
    std::string missing;
    if (DantedBinary().empty()) missing = "danted (package dante-server)";
    if (!HasNssWrapper())
        missing +=
            std::string(missing.empty() ? "" : " and ") + kNssWrapper + " (package libnss-wrapper)";
    return missing;
}

TDanteRelay::TDanteRelay(const std::filesystem::path& dir) : dir_(dir) {
    // Never a reason to skip: scripts/setup.sh installs both.
    if (std::string missing = Missing(); !missing.empty()) {
        error_ = "the relay cannot run: " + missing + " is not installed (scripts/setup.sh)";
        return;
    }
    // The running user is listed too, since danted runs as it (user.privileged and
    // user.unprivileged) and must find it through the wrapped files. Its shadow password is "*",
    // so only kRelayUser can log in.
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
    const std::filesystem::path conf = dir_ / "danted.conf";
    std::ofstream(conf) << "logoutput: stderr\n"
                        << "internal: 127.0.0.1 port = " << port << "\n"
                        << "external: 127.0.0.1\n"
                        << "socksmethod: username\n"
                        << "user.privileged: " << user << "\n"
                        << "user.unprivileged: " << user << "\n"
                        << "client pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n"
                        << "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                        << "  command: udpassociate udpreply\n  protocol: tcp udp\n}\n";
    const std::string binary = DantedBinary();
    TCommand check({binary, "-V", "-f", conf.string()}, dir_);
    int status = -1;
    pid_t checker = check.Spawn(dir_ / "check.log");
    if (checker < 0 || waitpid(checker, &status, 0) != checker || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error_ = "danted -V refused the configuration: " + ReadFile(dir_ / "check.log");
        return;
    }
    TCommand run({binary, "-f", conf.string(), "-p", (dir_ / "danted.pid").string()}, dir_);
    pid_ = run.Spawn(dir_ / "danted.log");
    if (pid_ < 0) {
        error_ = "danted could not be started";
        return;
    }
    AwaitReady(port);
}

void TDanteRelay::AwaitReady(uint16_t port) {
    // The log is this start's own, so its "running" line is from our relay: only then is
    // an accepting port taken as ours and not another process's that holds it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (SaysRunning(Output()) && Accepts(port)) {
            port_ = port;
            return;
        }
        // A relay that exited is reaped here and pid_ cleared, so End does not wait on it again.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "danted ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "danted did not report running and accept connections within 30 s";
    // Stops the relay that never became ready, so the constructor's next attempt starts fresh on a
    // new port.
    End();
}

void TDanteRelay::End() {
    // Nothing to end while pid_ is -1: after a failed spawn, after AwaitReady saw the relay exit,
    // or after an earlier End.
    if (pid_ <= 0) return;
    // A negative pid signals the whole process group created in Spawn; waitpid then reaps the
    // leader.
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

TDanteRelay::~TDanteRelay() {
    End();
}

// Spawn truncates danted.log, so this is only the last start's output; it is empty when no start
// happened.
std::string TDanteRelay::Output() const {
    return ReadFile(dir_ / "danted.log");
}

}  // namespace trelon::test
