// tftp-gateway: a loopback TFTP gateway answering read requests whose file name carries a
// request, for trying the TFTP transport by hand.
//   tftp-gateway [--port N] [--answer HEX] [--drop] [--duplicate] [--skip] [--error]
//                [--foreign-port]
// Without --answer every request is answered with its own bytes. Prints the port; runs
// until interrupted.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "tftp_gateway.h"

int main(int argc, char** argv) {
    trelon::sim::TGatewayKnobs knobs;
    uint16_t port = 0;
    std::optional<trelon::sim::TBytes> answer;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            port = uint16_t(std::stoi(argv[++i]));
        } else if (a == "--answer" && i + 1 < argc) {
            answer = trelon::sim::TTftpGateway::DecodeName(std::string("=") + argv[++i]);
            if (!answer) {
                std::fprintf(stderr, "--answer: upper-case hexadecimal digits in pairs\n");
                return 2;
            }
        } else if (a == "--drop") {
            knobs.Drop = true;
        } else if (a == "--duplicate") {
            knobs.Duplicate = true;
        } else if (a == "--skip") {
            knobs.Skip = true;
        } else if (a == "--error") {
            knobs.Error = true;
        } else if (a == "--foreign-port") {
            knobs.ForeignPort = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    trelon::sim::TTftpGateway::TAnswerFn fn;
    if (answer) fn = [answer](const trelon::sim::TBytes&) { return *answer; };
    trelon::sim::TTftpGateway gateway(knobs, fn, port);
    std::printf("%u\n", unsigned(gateway.Port()));
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
