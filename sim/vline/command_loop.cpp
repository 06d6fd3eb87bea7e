/*
 * Implements the console helpers the simulator tools share: reading options through getopt_long,
 * turning SIGINT and SIGTERM into a readable descriptor, and a poll loop over standard input and
 * that descriptor. ServeCommands keeps raw reads in a string and passes only whole lines on
 * through RunLines, so a line split across reads runs once its newline arrives.
 * BlockTerminationSignals has to run before any thread starts, so that each thread inherits the
 * mask; the descriptor it returns is what ServeCommands waits on to end.
 */
#include "command_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace trelon {
namespace {

// Takes the complete lines out of `pending` and runs them; false when one says quit.
bool RunLines(std::string& pending, const std::function<bool(const std::string&)>& run) {
    // Each pass cuts at the first newline and drops it. For "a\nb", "a" is run and "b" stays
    // pending until its own newline arrives.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string text = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!run(text)) return false;
    }
    return true;
}

}  // namespace

std::optional<int> ReadLongOptions(int argc, char** argv, const option* longOptions,
                                   const std::function<std::string()>& help,
                                   const std::function<bool(int, const char*)>& take) {
    int option;
    // The short-option string is empty, so only long options are recognised, and each long option
    // returns its own val here.
    while ((option = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        if (option == 'h') {
            std::fputs(help().c_str(), stdout);
            return 0;
        }
        // getopt_long returns '?' for an unknown option or for a missing value.
        if (option == '?' || !take(option, optarg)) return 2;
    }
    // Any argument left over that is not an option is refused.
    if (optind != argc) return 2;
    return std::nullopt;
}

int BlockTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The signals must stay blocked for signalfd to receive them; unblocked, their default action
    // would end the process. SFD_CLOEXEC keeps the descriptor out of child programs.
    return signalfd(-1, &set, SFD_CLOEXEC);
}

void ServeCommands(int signals, const std::function<bool(const std::string&)>& run) {
    pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    std::string pending;
    char buffer[1024];
    // An interrupted poll is retried; any other poll failure ends the loop.
    while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
        // A termination signal wins over input that is ready at the same moment.
        if (fds[1].revents) return;
        if (!fds[0].revents) continue;
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A negative fd makes poll ignore standard input from then on, so end of input is
            // handled only once. Appending a newline runs whatever unfinished line was left.
            fds[0].fd = -1;
            if (!RunLines(pending += '\n', run)) return;
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        if (!RunLines(pending, run)) return;
    }
}

}  // namespace trelon
