// vline: a virtual serial line for the rig and for tests. Creates the line, prints the
// paths of its two ends, and takes fault commands on standard input until SIGINT/SIGTERM.

#include <getopt.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "command_loop.h"
#include "line_command.h"
#include "virtual_line.h"

namespace {

using namespace trelon;

// --help prints this text followed by kLineCommandHelp. The example paths show the form of the
// first two lines main prints.
const char* const kUsage =
    "Usage: vline [OPTIONS]\n"
    "\n"
    "Makes a virtual serial line: two ports joined like a null-modem cable. A program\n"
    "opens one end as it would open /dev/ttyUSB0, another program (a simulated device,\n"
    "libmodbus, a terminal) opens the other end. Each byte takes its time on the line at\n"
    "the speed the sending program set, so silences between frames and time-outs are\n"
    "real. Faults are typed on standard input while it runs, one command per line.\n"
    "\n"
    "The first two lines printed are the paths of the ends:\n"
    "  A /run/user/1000/lineA\n"
    "  B /run/user/1000/lineB\n"
    "Each path is a symbolic link to a pseudo-terminal (/dev/pts/N); open the path.\n"
    "vline ends on Ctrl+C, SIGTERM or \"quit\", and removes both links.\n"
    "\n"
    "Options:\n"
    "  --dir DIR          where the links go (default $XDG_RUNTIME_DIR, else /tmp)\n"
    "  --name-a NAME      name of end A (default lineA)\n"
    "  --name-b NAME      name of end B (default lineB)\n"
    "  --unpaced          deliver bytes at once instead of at line speed\n"
    "  --data-bits N      data bits both ends use, 5 to 8 (default 8)\n"
    "  --parity P         parity both ends use: N, E, O, M or S (default N)\n"
    "                     (a pseudo-terminal cannot report data bits and parity, so\n"
    "                     give them here when the line's timing must count them)\n"
    "  --help             this text\n"
    "\n";

// Frame lines come from the hook on the line's thread, while replies come from the main thread.
// This lock keeps their lines from interleaving.
std::mutex outputLock;

void Print(const std::string& text) {
    std::lock_guard lock(outputLock);
    std::fputs(text.c_str(), stdout);
    // Each print is flushed, so a program reading through a pipe sees every line at once.
    std::fflush(stdout);
}

char Letter(TEnd end) {
    return end == TEnd::A ? 'A' : 'B';
}

std::optional<TParity> ParityOf(const char* text) {
    // Letters in the order of TParity.
    const char* letters = "NOEMS";
    // Only a one-character argument is looked up, in either case. For "e", toupper gives 'E',
    // found at offset 2, which gives the third TParity value.
    const char* found = text[0] && !text[1] ? std::strchr(letters, std::toupper(text[0])) : nullptr;
    if (!found) return std::nullopt;
    return static_cast<TParity>(found - letters);
}

TWordFormat& WordOf(TLineOptions& options) {
    // The word format is created on first use, so giving only --data-bits or only --parity leaves
    // the other field as TWordFormat's constructor sets it.
    return options.Word ? *options.Word : options.Word.emplace();
}

// One option with its value into `options`; false when the value is bad.
bool TakeOption(int option, const char* value, TLineOptions& options) {
    switch (option) {
        case 'd':
            options.Directory = value;
            return true;
        case 'a':
            options.NameA = value;
            return true;
        case 'b':
            options.NameB = value;
            return true;
        case 'u':
            options.Paced = false;
            return true;
        case 'w':
            // atoi gives 0 for text that is not a number, and the range check then refuses it.
            WordOf(options).DataBits = std::atoi(value);
            return WordOf(options).DataBits >= 5 && WordOf(options).DataBits <= 8;
        case 'p': {
            auto parity = ParityOf(value);
            if (parity) WordOf(options).Parity = *parity;
            return parity.has_value();
        }
        default:
            return false;
    }
}

// Options into `options`; returns the exit status when the program should end now.
std::optional<int> ParseOptions(int argc, char** argv, TLineOptions& options) {
    // Each option returns its letter, and TakeOption switches on that letter. The entry of all
    // nulls ends the table, as getopt_long requires.
    const option longOptions[] = {
        {"dir", required_argument, nullptr, 'd'},
        {"name-a", required_argument, nullptr, 'a'},
        {"name-b", required_argument, nullptr, 'b'},
        {"unpaced", no_argument, nullptr, 'u'},
        {"data-bits", required_argument, nullptr, 'w'},
        {"parity", required_argument, nullptr, 'p'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // The help text is built only when --help is given.
    return ReadLongOptions(
        argc, argv, longOptions, [] { return std::string(kUsage) + kLineCommandHelp; },
        [&](int option, const char* value) { return TakeOption(option, value, options); });
}

std::string CountersText(const TVirtualLine& line, TDirection direction) {
    // One Counters call copies a direction's counts on the line's thread, so the counts in a line
    // agree with each other.
    TPathCounters c = line.Counters(direction);
    TEnd from = SenderOf(direction);
    std::ostringstream text;
    text << Letter(from) << "->" << Letter(ReceiverOf(direction)) << ": sent " << c.SentBytes
         << " delivered " << c.DeliveredBytes << " lost " << c.LostBytes << " bytes; frames "
         << c.Frames << " (dropped " << c.DroppedFrames << ", corrupted " << c.CorruptedFrames
         << ", delayed " << c.DelayedFrames << ")\n";
    return text.str();
}

std::string EndText(const TVirtualLine& line, TEnd end) {
    // An empty device name means the end is unplugged.
    std::string device = line.Device(end);
    return std::string(1, Letter(end)) + ": " + line.Path(end).string() + " -> " +
           (device.empty() ? "unplugged" : device) + "\n";
}

std::string StatsText(const TVirtualLine& line) {
    // The two directions are read in separate calls, so traffic that passes between the calls can
    // show in one direction and not in the other.
    return EndText(line, TEnd::A) + EndText(line, TEnd::B) + CountersText(line, TDirection::AtoB) +
           CountersText(line, TDirection::BtoA);
}

std::string FrameText(const TFrameRecord& frame) {
    std::ostringstream text;
    TEnd from = SenderOf(frame.Direction);
    text << Letter(from) << "->" << Letter(ReceiverOf(frame.Direction)) << " #" << frame.Index
         << ' ' << frame.Length << " bytes:";
    // The buffer holds the three characters of " XX" plus the terminating null.
    char hex[4];
    // Only the recorded bytes are listed, which can be fewer than Length for a long frame.
    for (std::uint8_t byte : frame.Bytes) {
        std::snprintf(hex, sizeof hex, " %02X", byte);
        text << hex;
    }
    if (frame.Dropped) text << " [dropped]";
    if (frame.Corrupted) text << " [corrupted]";
    if (frame.Delay.count() > 0) text << " [delayed " << frame.Delay.count() << " ms]";
    if (frame.LostBytes > 0) text << " [" << frame.LostBytes << " lost]";
    return text.str() + "\n";
}

void Watch(TVirtualLine& line, bool on) {
    // Whether the hook is on or off, finished frames are still kept for WaitFrame.
    if (on)
        line.OnFrame([](const TFrameRecord& frame) { Print(FrameText(frame)); });
    else
        line.OnFrame(nullptr);
}

// Frame faults and cuts: the direction from the named end, or both ways for a cut.
void ApplyFault(TVirtualLine& line, const TLineCommand& command) {
    using TKind = TLineCommand::TKind;
    // With no end named, a cut cuts both ways and every other kind restores both ways.
    if (!command.End) {
        command.Kind == TKind::Cut ? line.Cut() : line.Restore();
        return;
    }
    // The named end is the sender, so a fault given for A acts on what A sends.
    TDirection direction = DirectionFrom(*command.End);
    switch (command.Kind) {
        case TKind::Drop:
            line.DropNextFrame(direction);
            break;
        case TKind::Corrupt:
            line.CorruptNextFrame(direction, command.Offset, command.Mask);
            break;
        case TKind::Delay:
            line.DelayNextFrame(direction, command.Delay);
            break;
        case TKind::Cut:
            line.Cut(direction);
            break;
        case TKind::Restore:
            line.Restore(direction);
            break;
        default:
            break;
    }
}

// Carries out one command; false when the program should end.
bool Apply(TVirtualLine& line, const TLineCommand& command) {
    using TKind = TLineCommand::TKind;
    switch (command.Kind) {
        case TKind::Unplug:
            line.Unplug(*command.End);
            break;
        case TKind::Replug:
            line.Replug(*command.End);
            break;
        case TKind::Paced:
            line.Paced(command.On);
            break;
        case TKind::Stats:
            Print(StatsText(line));
            // Stats and help print their own text without the "ok" reply. Quit returns false,
            // which ends ServeCommands.
            return true;
        case TKind::Watch:
            Watch(line, command.On);
            break;
        case TKind::Help:
            Print(kLineCommandHelp);
            return true;
        case TKind::Quit:
            return false;
        default:
            ApplyFault(line, command);
            break;
    }
    // The "ok" is printed only after the command has taken effect, because each line call waits
    // for the line's thread.
    Print("ok\n");
    return true;
}

bool HandleCommand(TVirtualLine& line, const std::string& text) {
    TParsedCommand parsed = ParseLineCommand(text);
    // A parse error is reported. A command that still came out of the parse is applied anyway, and
    // a line with no command is skipped.
    if (!parsed.Error.empty()) Print("error: " + parsed.Error + "\n");
    if (!parsed.Command) return true;
    try {
        return Apply(line, *parsed.Command);
    } catch (const std::exception& error) {
        Print(std::string("error: ") + error.what() + "\n");
        return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    TLineOptions options;
    if (auto status = ParseOptions(argc, argv, options)) {
        // Status 0 means help was printed, so no error message is needed.
        if (*status != 0) std::fputs("vline: bad arguments; see vline --help\n", stderr);
        return *status;
    }
    // Blocking the signals before the line starts means its thread inherits the mask, and the
    // signals arrive only on the descriptor.
    int signals = BlockTerminationSignals();
    try {
        // The line lives inside the try block, so its destructor stops the line's thread both when
        // ServeCommands returns and when an exception is thrown.
        TVirtualLine line(options);
        // The two paths go to standard output, A first, where a script can read them. The status
        // message goes to standard error to keep the two apart.
        Print(std::string("A ") + line.Path(TEnd::A).string() + "\nB " +
              line.Path(TEnd::B).string() + "\n");
        std::fputs("vline: running; type help for commands, Ctrl+C to end\n", stderr);
        ServeCommands(signals, [&](const std::string& text) { return HandleCommand(line, text); });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vline: %s\n", error.what());
        return 1;
    }
    return 0;
}
