// modemsim: a Hayes-style modem on a virtual serial line, with a Modbus RTU device behind
// the call. Prints the port to give the server and takes commands on standard input.

#include <modbus.h>

#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "command_loop.h"
#include "hayes_modem.h"
#include "modbus_replier.h"
#include "virtual_line.h"

namespace {

using namespace trelon;
using namespace trelon::modem;

const char* const kUsage =
    "Usage: modemsim [OPTIONS]\n"
    "\n"
    "A Hayes-style modem on a virtual serial line. It echoes commands until ATE0, answers\n"
    "AT commands with OK, and answers a dial (ATDT/ATDP) after the dial delay with the next\n"
    "scripted result (CONNECT 115200 once the script is used up). On line, every frame goes\n"
    "to a Modbus RTU device (any address) whose holding and input registers 0-99 hold\n"
    "their own numbers; \"+++\" with a second of silence on either side returns to command\n"
    "mode. It prints the port to give the server as the port name (kind 2 props).\n"
    "\n"
    "Options:\n"
    "  --dir DIR           where the port link goes (default $XDG_RUNTIME_DIR, else /tmp)\n"
    "  --name NAME         name of the port link (default modem)\n"
    "  --baud N            line speed (default 115200)\n"
    "  --dial-delay MS     time from a dial to its result (default 2000)\n"
    "  --result TEXT       the result of the next dial, in order (repeatable), e.g. BUSY;\n"
    "                      an empty text: the dial is never answered\n"
    "  --help              this text\n"
    "\n"
    "Commands: drop (the remote end hangs up), result TEXT (script one more dial result),\n"
    "state, quit.\n"
    "\n";

// The defaults match those given in kUsage.
struct TOptions {
    TLineOptions Line;
    int Baud = 115200;
    int DialDelay = 2000;
    std::deque<std::string> Results;
};

// Handles one line of standard input. It returns false only for quit; blank and unknown lines
// return true.
bool Run(THayesModem& modem, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word.empty()) return true;
    if (word == "quit") return false;
    if (word == "drop") {
        modem.DropCarrier();
    } else if (word == "result") {
        std::string text;
        // Keeps spaces inside the text. A bare "result" scripts "", which makes that dial go
        // unanswered.
        std::getline(in >> std::ws, text);
        modem.With([&](THayesEngine& e) { e.AddDialResult(text); });
    } else if (word == "state") {
        // Prints under the modem's lock, so the mode and both counts come from one moment.
        modem.With([](THayesEngine& e) {
            std::printf("%s, %zu commands, %zu data bytes\n",
                        e.Online() ? "on line" : "command mode", e.Commands().size(),
                        e.Data().size());
        });
    } else {
        std::printf("unknown command: %s\n", word.c_str());
    }
    // Flushed because standard output may be a pipe read by another program.
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions o;
    o.Line.NameA = "modem";
    o.Line.NameB = "modem-line";
    // The all-null last entry terminates the table, as getopt_long requires.
    static const option kOptions[] = {{"dir", required_argument, nullptr, 'd'},
                                      {"name", required_argument, nullptr, 'n'},
                                      {"baud", required_argument, nullptr, 'b'},
                                      {"dial-delay", required_argument, nullptr, 'w'},
                                      {"result", required_argument, nullptr, 'r'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    try {
        std::optional<int> exit = ReadLongOptions(
            argc, argv, kOptions, [] { return std::string(kUsage); },
            [&](int option, const char* value) {
                switch (option) {
                    case 'd':
                        o.Line.Directory = value;
                        return true;
                    case 'n':
                        o.Line.NameA = value;
                        // A custom name renames both ends of the line: "x" gives "x" and "x-line".
                        o.Line.NameB = std::string(value) + "-line";
                        return true;
                    case 'b':
                        // std::stoi throws on text that is not a number, which reaches the catch
                        // below and exits with 1.
                        o.Baud = std::stoi(value);
                        return o.Baud > 0;
                    case 'w':
                        o.DialDelay = std::stoi(value);
                        return o.DialDelay >= 0;
                    case 'r':
                        o.Results.push_back(value);
                        return true;
                }
                // Unknown option letters return false, like a baud of 0 or less or a negative dial
                // delay.
                return false;
            });
        if (exit) return *exit;
        int signals = BlockTerminationSignals();
        TVirtualLine line(o.Line);
        // The modem sits on end B; end A is printed for the server.
        THayesModem modem(line.Path(TEnd::B), o.Baud);
        rig::TModbusReplier replier;
        // In libmodbus order: no coils, no discrete inputs, 100 holding registers and 100 input
        // registers.
        modbus_mapping_t* map = modbus_mapping_new(0, 0, 100, 100);
        if (!map) throw std::runtime_error("no register map");
        // Register i of both kinds holds i, so register 42 reads 42.
        for (int i = 0; i < 100; ++i) map->tab_registers[i] = map->tab_input_registers[i] = i;
        // Set under the lock because the modem's thread is already running.
        modem.With([&](THayesEngine& e) {
            e.SetDialDelay(std::chrono::milliseconds(o.DialDelay));
            e.SetDialResults(o.Results);
            // Captures replier and map by reference and runs on the modem's thread.
            e.SetDataHandler(
                [&](std::span<const uint8_t> frame) { return replier.Reply(frame, map); });
        });
        std::printf("%s\n", line.Path(TEnd::A).c_str());
        std::fflush(stdout);
        ServeCommands(signals, [&](const std::string& text) { return Run(modem, text); });
        // The handler is cleared before map is freed, since the modem, destroyed later at the end
        // of the scope, could otherwise still reach it.
        modem.With([](THayesEngine& e) { e.SetDataHandler({}); });
        modbus_mapping_free(map);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modemsim: %s\n", e.what());
        return 1;
    }
}
