// bbsim: a BitBus instrument without hardware. Serves one instrument on a serial port, or on
// a virtual serial line of its own whose port it prints for the server, and takes commands
// on standard input that set its knobs and values. Prints every request and answer.

#include <getopt.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bb_command.h"
#include "bb_line.h"
#include "command_loop.h"
#include "virtual_line.h"

namespace {

using namespace trelon::bbsim;
using trelon::BlockTerminationSignals;
using trelon::ReadLongOptions;
using trelon::ServeCommands;

const char* const kUsage =
    "Usage: bbsim [OPTIONS]\n"
    "\n"
    "A BitBus instrument on a serial line. Without --port it makes a virtual serial line\n"
    "and prints the port to give the server:\n"
    "  rs232@1 /run/user/1000/bitbus\n"
    "It prints each request it hears (<-) and each answer (->, with its delay). It ends on\n"
    "Ctrl+C, SIGTERM or \"quit\".\n"
    "\n"
    "Options:\n"
    "  --port PATH          serve on this port (a pseudo-terminal or a virtual line's end)\n"
    "  --dir DIR            where its own line's links go (default $XDG_RUNTIME_DIR, else /tmp)\n"
    "  --name NAME          name of the port link (default bitbus)\n"
    "  --line rs232|rs485   the line's envelope (default rs232)\n"
    "  --address N          the instrument's address (default 1; RS-485 only)\n"
    "  --baud N             line speed (default 9600)\n"
    "  --command \"CMD\"      a command run at the start (repeatable)\n"
    "  --help               this text\n"
    "\n";

// Settings gathered from the options. The instrument is edited here by --address and --command
// before any line exists, and is then copied into the TBBLine.
struct TStartup {
    std::string Port;
    trelon::TLineOptions Own;
    TLineKind Line = TLineKind::RS232;
    int Baud = 9600;
    TBBInstrument Instrument;
};

bool Command(const std::string& command, TBBInstrument& instrument) {
    TCommandResult result = RunCommand(command, instrument);
    // Errors go to stderr; a false return makes option parsing fail.
    if (result.Error) std::fprintf(stderr, "bbsim: %s", result.Text.c_str());
    return !result.Error;
}

bool TakeOption(int option, const std::string& value, TStartup& startup) {
    switch (option) {
        case 'p':
            startup.Port = value;
            return !value.empty();
        case 'd':
            startup.Own.Directory = value;
            return true;
        case 'n':
            startup.Own.NameA = value;
            // The name is a link name inside the directory, so it may not contain '/'.
            return !value.empty() && value.find('/') == std::string::npos;
        case 'l':
            if (value != "rs232" && value != "rs485") return false;
            startup.Line = value == "rs232" ? TLineKind::RS232 : TLineKind::RS485;
            return true;
        case 'a':
            // The address goes through the same command as on standard input, so it is parsed and
            // checked the same way.
            return Command("address " + value, startup.Instrument);
        case 'b':
            try {
                startup.Baud = std::stoi(value);
            } catch (const std::exception&) {
                return false;
            }
            // std::stoi throws on text with no digits; zero and negative speeds are refused as
            // well.
            return startup.Baud > 0;
        case 'c':
            return Command(value, startup.Instrument);
        default:
            return false;
    }
}

std::string Hex(const TBytes& bytes) {
    std::string text;
    char b[4];
    for (std::uint8_t byte : bytes) {
        // Three characters and the terminator fill b, so 0x0A prints " 0A".
        std::snprintf(b, sizeof b, " %02X", byte);
        text += b;
    }
    return text;
}

// Runs on the line's thread as the exchange hook. The block is built first and written with one
// fputs, so its lines stay together.
void PrintExchange(const TBytes& request, const std::vector<TOutput>& outputs) {
    std::string text = "<-" + Hex(request) + "\n";
    for (const TOutput& output : outputs)
        text +=
            "->" + Hex(output.Bytes) + " (after " + std::to_string(output.Delay.count()) + " ms)\n";
    if (outputs.empty()) text += "   (no answer)\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    TStartup startup;
    startup.Own.NameA = "bitbus";
    const option longOptions[] = {
        {"port", required_argument, nullptr, 'p'},
        {"dir", required_argument, nullptr, 'd'},
        {"name", required_argument, nullptr, 'n'},
        {"line", required_argument, nullptr, 'l'},
        {"address", required_argument, nullptr, 'a'},
        {"baud", required_argument, nullptr, 'b'},
        {"command", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // A returned status ends the program at once; a nonzero one is reported as bad arguments.
    if (auto status = ReadLongOptions(
            argc, argv, longOptions, [] { return kUsage + CommandHelp(); },
            [&](int option, const char* value) {
                return TakeOption(option, value ? value : "", startup);
            })) {
        if (*status != 0) std::fputs("bbsim: bad arguments; see bbsim --help\n", stderr);
        return *status;
    }
    // Done before the line's thread is started; the result is handed to ServeCommands.
    int signals = BlockTerminationSignals();
    try {
        std::unique_ptr<trelon::TVirtualLine> own;
        std::string port = startup.Port;
        std::string served = port;
        if (port.empty()) {
            // With the default name, the instrument sits on end B, linked as bitbus.device, and
            // end A, bitbus, is printed for the server.
            startup.Own.NameB = startup.Own.NameA + ".device";
            own = std::make_unique<trelon::TVirtualLine>(startup.Own);
            port = own->Path(trelon::TEnd::B);
            served = own->Path(trelon::TEnd::A);
        }
        // startup.Instrument is passed by value, so later edits must go through line.Edit.
        TBBLine line(port, startup.Line, startup.Baud, startup.Instrument, PrintExchange);
        // The address is read under the line's lock, and int{} makes it print with %d, giving for
        // example "rs232@1 /run/user/1000/bitbus".
        std::printf("%s@%d %s\n", startup.Line == TLineKind::RS232 ? "rs232" : "rs485",
                    line.Edit([](TBBInstrument& i) { return int{i.Address()}; }), served.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "bbsim: running at %d baud; type help for commands, Ctrl+C to end\n",
                     startup.Baud);
        // Each command line runs under the line's lock, and a quit result ends the loop. After
        // that, line is destroyed before own, so the line stops before its virtual line goes away.
        ServeCommands(signals, [&](const std::string& text) {
            TCommandResult result =
                line.Edit([&](TBBInstrument& i) { return RunCommand(text, i); });
            if (result.Quit) return false;
            std::fputs(result.Text.c_str(), stdout);
            std::fflush(stdout);
            return true;
        });
    } catch (const std::exception& error) {
        // Reached, for example, when the port cannot be opened at the speed or the eventfd cannot
        // be made.
        std::fprintf(stderr, "bbsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
