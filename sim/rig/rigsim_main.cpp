// rigsim: the verification rig without hardware. Serves the flowmeter, the flow simulator,
// the current meter and the pulse counter as Modbus RTU devices on virtual serial lines,
// prints the ports to give the server, and takes commands on standard input.

#include <getopt.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include "command_loop.h"
#include "rig_sim.h"

namespace {

using namespace trelon::rig;
using trelon::BlockTerminationSignals;
using trelon::ReadLongOptions;
using trelon::ServeCommands;

// Joined with CommandHelp(rig) to make the help text handed to ReadLongOptions.
const char* const kUsage =
    "Usage: rigsim [OPTIONS]\n"
    "\n"
    "The verification rig without hardware: the flowmeter under test (address 1), the\n"
    "flow simulator ИМР (3), the current meter ИПТ (4) and the pulse counter УСИ (5) as\n"
    "Modbus RTU devices on a virtual serial line. The search text \"1,3-5\" finds all four.\n"
    "The flow the simulator makes is what the flowmeter measures, with the flowmeter's\n"
    "error; its current outputs go to the current meter and its pulse output to the pulse\n"
    "counter, which measure them with their own small errors.\n"
    "\n"
    "It prints one line per virtual line, the devices on it and the port to open:\n"
    "  fz@1,imr@3,ipt@4,usi@5 /run/user/1000/rig\n"
    "Give that path to the server as the port name, at the speed the rig was started\n"
    "with (9600 by default), 8 data bits, no parity. rigsim ends on Ctrl+C, SIGTERM or\n"
    "\"quit\".\n"
    "\n"
    "Options:\n"
    "  --dir DIR            where the port links go (default $XDG_RUNTIME_DIR, else /tmp)\n"
    "  --name NAME          name of the port link (default rig; with --lines each,\n"
    "                       NAME-fz, NAME-imr, NAME-ipt, NAME-usi)\n"
    "  --lines one|each     one line for all devices (default) or one line per device\n"
    "  --baud N             line speed (default 9600)\n"
    "  --time-scale K       the rig's clock runs K times as fast as the wall clock\n"
    "                       (volumes, pulses, simulation times, mode changes); give\n"
    "                       the wizard the same factor\n"
    "  --address DEV=N      address of a device: fz, imr, ipt or usi (e.g. fz=2)\n"
    "  --config FILE        commands to run at the start, one per line, # comments\n"
    "  --set \"DEV PARAM ..\" same as the command set DEV PARAM ... (repeatable)\n"
    "  --fault \"DEV KIND ..\" same as the command fault DEV KIND ... (repeatable)\n"
    "  --help               this text\n"
    "\n"
    "Example: a rig ten times as fast whose flowmeter channel 2 measures 0.3 % high and\n"
    "whose current meter stops answering after 50 requests:\n"
    "  rigsim --time-scale 10 --set \"fz error 2 0.3\" --fault \"ipt dropoff 50\"\n"
    "\n";

// Runs a start-up command; false (and a message) when it fails.
bool Startup(const std::string& command, TRig& rig, TStartup& startup, const std::string& where) {
    // Passing &startup lets the command change the start-up settings as well as the rig.
    TCommandOutcome outcome = RunCommand(command, rig, &startup);
    if (!outcome.Error) return true;
    // where names the source, such as an option or a file and line number, ahead of the command's
    // own error text.
    std::fprintf(stderr, "rigsim: %s: %s", where.c_str(), outcome.Text.c_str());
    return false;
}

bool RunConfig(const char* path, TRig& rig, TStartup& startup) {
    std::ifstream file(path);
    // An unreadable file makes the --config option fail.
    if (!file) {
        std::fprintf(stderr, "rigsim: cannot read %s\n", path);
        return false;
    }
    int number = 0;
    // Lines are numbered from 1 for messages; the first failing line stops the file, and the lines
    // before it stay applied.
    for (std::string line; std::getline(file, line);)
        if (!Startup(line, rig, startup, std::string(path) + ":" + std::to_string(++number)))
            return false;
    return true;
}

// One option into the rig or the start-up settings; false when it is wrong.
bool TakeOption(int option, const std::string& value, TRig& rig, TStartup& startup) {
    switch (option) {
        case 'n':
            // The name is stored before it is checked; an empty name or one containing a slash is
            // refused, since it names a single link within the port directory.
            startup.LineName = value;
            return !value.empty() && value.find('/') == std::string::npos;
        case 'c':
            return RunConfig(value.c_str(), rig, startup);
        case 'a': {
            // --address fz=2 becomes the command "address fz 2"; a value without "=" is passed on
            // unchanged.
            auto equals = value.find('=');
            std::string command = equals == std::string::npos
                                      ? value
                                      : value.substr(0, equals) + " " + value.substr(equals + 1);
            return Startup("address " + command, rig, startup, "--address");
        }
        // The remaining options are the commands of the same name, so a bad value fails exactly as
        // it would when typed at the prompt.
        case 'd':
            return Startup("dir " + value, rig, startup, "--dir");
        case 'l':
            return Startup("lines " + value, rig, startup, "--lines");
        case 'b':
            return Startup("baud " + value, rig, startup, "--baud");
        case 't':
            return Startup("time-scale " + value, rig, startup, "--time-scale");
        case 's':
            return Startup("set " + value, rig, startup, "--set");
        case 'f':
            return Startup("fault " + value, rig, startup, "--fault");
        // Any other option code yields false.
        default:
            return false;
    }
}

// Options in order; the exit status when the program should end now.
std::optional<int> ParseOptions(int argc, char** argv, TRig& rig, TStartup& startup) {
    // Each long option maps to the one-letter code that TakeOption switches on; the all-null entry
    // ends the table, as getopt_long requires.
    const option longOptions[] = {
        {"dir", required_argument, nullptr, 'd'},
        {"name", required_argument, nullptr, 'n'},
        {"lines", required_argument, nullptr, 'l'},
        {"baud", required_argument, nullptr, 'b'},
        {"time-scale", required_argument, nullptr, 't'},
        {"address", required_argument, nullptr, 'a'},
        {"config", required_argument, nullptr, 'c'},
        {"set", required_argument, nullptr, 's'},
        {"fault", required_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Options run in the order given, so a --set placed before a --config acts on the rig before
    // the file's commands do.
    return ReadLongOptions(
        argc, argv, longOptions, [&] { return kUsage + CommandHelp(rig); },
        [&](int option, const char* value) {
            // A null value is turned into an empty string before use.
            return TakeOption(option, value ? value : "", rig, startup);
        });
}

void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Flushed at once so a program reading stdout through a pipe sees the port lines without
    // waiting for a buffer to fill.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    TRig rig;  // the flowmeter's clock starts at the computer's time
    TStartup startup;
    // A returned status means parsing has settled the outcome; 0 exits quietly, and anything else
    // reports bad arguments first.
    if (auto status = ParseOptions(argc, argv, rig, startup)) {
        if (*status != 0) std::fputs("rigsim: bad arguments; see rigsim --help\n", stderr);
        return *status;
    }
    // Termination signals are blocked before the simulator is built, so any thread it starts
    // inherits the mask; the returned value is handed to ServeCommands.
    int signals = BlockTerminationSignals();
    try {
        TRigSim sim(rig, startup);
        // The lines text goes to stdout and the status line to stderr, so stdout carries only the
        // ports to open.
        Print(sim.LinesText());
        std::fprintf(stderr,
                     "rigsim: running at %d baud, time scale %g; type help for commands, Ctrl+C "
                     "to end\n",
                     startup.Baud, startup.TimeScale);
        ServeCommands(signals, [&](const std::string& line) {
            TCommandOutcome outcome = sim.Command(line);
            // Returning false ends the command loop; a quit command ends it without printing
            // anything.
            if (outcome.Quit) return false;
            // Errors get an "error: " prefix; other outputs are printed as they are, including
            // empty ones.
            Print((outcome.Error ? "error: " : "") + outcome.Text);
            return true;
        });
    } catch (const std::exception& error) {
        // An exception from building the simulator or from a command ends the program with status
        // 1.
        std::fprintf(stderr, "rigsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
